/*
 * Starts event watching: reads the request, checks it step by step, and hands a fully prepared run
 * to a background task. All of it happens under the backend lock, and the checks come before the
 * run folder is touched. The folder's lease is taken before its journal is loaded, and the changed
 * journal is saved before the runtime's view is replaced. The reply is sent once the task is
 * spawned, without waiting for any printing.
 */
#include "main/commands/live_events_start_command.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "live_events/connection.hpp"
#include "live_events/folders.hpp"
#include "live_events/lease.hpp"
#include "live_events/printer_group.hpp"
#include "live_events/watch_service.hpp"
#include "live_events/watcher.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/live_events_commands.hpp"
#include "main/commands/live_events_sheet_printer.hpp"
#include "main/commands/print_bridge.hpp"
#include "platform/system_error.hpp"
#include "state/saved_state.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAlreadyRunning = "Event watching is already running.";
constexpr std::string_view kSamePrinter =
    "Choose different physical printers, not two queues for the same printer.";
constexpr std::string_view kPrinterGone = "The printer is no longer installed.";
constexpr std::string_view kApproveFirst =
    "Preview and approve every selected event on every printer before allowing margin clipping.";

// The start arguments with their defaults filled in. Events and presets each hold at least one id,
// which later code relies on when it takes the first.
struct StartRequest {
    std::vector<std::string> events;
    std::vector<std::string> presets;
    bool simulate = false;
    bool include_existing = false;
    bool allow_margin_clipping = false;
    events_api::Source source = events_api::Source::Corvanta;
    std::vector<std::string> preview_ids;
};

// The list when it is given and not empty, else the one id.
std::vector<std::string> list_or_one(const Arguments& arguments, std::string_view list,
                                     std::string_view one) {
    std::vector<std::string> ids =
        arguments.optional<std::vector<std::string>>(list).value_or(std::vector<std::string>{});
    // An empty list is treated like an absent one. With an empty list and the single id "a" the
    // result is just "a"; with a filled list the single id isn't read.
    if (ids.empty())
        ids.push_back(arguments.value(one).get<std::string>());
    return ids;
}

StartRequest read_request(const Arguments& arguments) {
    StartRequest request{
        .events = list_or_one(arguments, "eventIds", "eventId"),
        .presets = list_or_one(arguments, "presetIds", "presetId"),
        .simulate = arguments.value("simulate").get<bool>(),
        .include_existing = arguments.value("includeExisting").get<bool>(),
        .allow_margin_clipping = arguments.optional<bool>("allowMarginClipping").value_or(false),
        .source = source_of(arguments),
        .preview_ids = arguments.optional<std::vector<std::string>>("previewIds")
                           .value_or(std::vector<std::string>{})};
    // Added to the list, not used in its place: previewIds of "a" and a previewId of "b" give "a",
    // "b".
    if (std::optional<std::string> one = arguments.optional<std::string>("previewId"))
        request.preview_ids.push_back(std::move(*one));
    return request;
}

// Keeps the order of the ids, which is the order of the printers' turns. One unknown id fails the
// whole group.
Result<std::vector<state::StoredPreset>> group_of(const fs::path& data_dir,
                                                  const std::vector<std::string>& ids) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    std::vector<state::StoredPreset> group;
    group.reserve(ids.size());
    for (const std::string& id : ids)
        group.push_back(*TRY(saved.preset(id)));
    TRY(live_events::validate_group(group));
    return group;
}

// Two queues of one device would print a group's turns on the same paper path.
platform::Task<Status> check_devices(native::Bridge bridge,
                                     std::vector<state::StoredPreset> group) {
    // A single printer has nothing to be compared with, so neither the installed list nor an
    // identity is asked for.
    if (group.size() < 2)
        co_return Status{};
    auto listing = native::printers(bridge);
    CO_TRY(installed, listing);
    std::set<std::string> identities;
    for (const state::StoredPreset& member : group) {
        const auto printer = std::find_if(
            installed->begin(), installed->end(),
            [&](const native::Printer& p) { return p.id == member.preset.printer_id; });
        if (printer == installed->end())
            co_return fail(std::string(kPrinterGone));
        auto identifying = native::printer_identity(bridge, printer->name);
        CO_TRY(identity, identifying);
        // Insert reports false when the identity is already in the set. If two queues give the
        // same identity, the first goes in and the second ends the start.
        if (!identities.insert(std::move(*identity)).second)
            co_return fail(std::string(kSamePrinter));
    }
    co_return Status{};
}

// Every pair of event and preset needs its own approval: two events on two printers need four
// matches. A simulated run, or one without margin clipping, needs none.
Status check_approvals(const live_events::Runtime& runtime, const StartRequest& request,
                       const std::vector<state::StoredPreset>& group,
                       const live_events::Connection& connection) {
    if (!request.allow_margin_clipping || request.simulate)
        return {};
    const std::vector<live_events::PreviewApproval> approvals = runtime.approvals();
    for (const std::string& event : request.events) {
        for (const state::StoredPreset& member : group) {
            const bool approved = std::any_of(
                approvals.begin(), approvals.end(), [&](const live_events::PreviewApproval& a) {
                    return std::any_of(request.preview_ids.begin(), request.preview_ids.end(),
                                       [&](const std::string& id) {
                                           // The approval must match the preset as it is stored
                                           // now, the open connection's source and account, and
                                           // one of the preview ids sent with this start.
                                           return a.matches(event, member.preset.id, member,
                                                            connection.source, connection.account,
                                                            id);
                                       });
                });
            if (!approved)
                return fail(std::string(kApproveFirst));
        }
    }
    return {};
}

// Re-queues what an earlier start skipped, carries the turn over for the same group in the same
// order and the last event while it is still selected, and records the new configuration.
void configure(live_events::Journal& journal, const StartRequest& request) {
    if (request.include_existing) {
        for (live_events::Item& item : journal.items) {
            const bool selected = std::find(request.events.begin(), request.events.end(),
                                            item.event_id) != request.events.end();
            // Items in other states stay as they are, so including existing sheets doesn't queue a
            // printed one again.
            if (selected && item.status == "skipped")
                item.status = "queued";
        }
    }
    live_events::Config config;
    // The first event and the first preset are stored beside the full lists, here and in the view.
    config.event = request.events.front();
    config.event_list = request.events;
    config.include_existing = request.include_existing;
    config.preset = request.presets.front();
    config.presets = request.presets;
    config.simulate = request.simulate;
    config.allow_margin_clipping = request.allow_margin_clipping;
    // Reads the previous configuration as the second argument before the assignment replaces it;
    // the turn to continue from comes from there.
    journal.config = live_events::continue_rotation(std::move(config), journal.config);
}

// Each selected event starts with an empty state. The next printer is passed in from the journal's
// configuration, so configure must have run before.
live_events::View fresh_view(const StartRequest& request, const live_events::Connection& connection,
                             std::uint64_t next) {
    live_events::View view;
    view.running = true;
    view.event_id = request.events.front();
    view.event_ids = request.events;
    for (const std::string& event : request.events)
        view.event_states.push_back({event, std::nullopt, std::nullopt});
    view.preset_id = request.presets.front();
    view.preset_ids = request.presets;
    view.next_printer = next;
    view.simulate = request.simulate;
    view.source = connection.source;
    view.account_id = connection.account;
    return view;
}

// Expects the caller to hold the backend lock, which keeps the running check true until the
// watcher is spawned.
platform::Task<Status> start(CommandContext context, StartRequest request) {
    const std::shared_ptr<Backend> backend = context.backend;
    const std::shared_ptr<live_events::Runtime> runtime = backend->live_events_runtime;
    if (runtime->running())
        co_return fail(std::string(kAlreadyRunning));
    Result<std::vector<state::StoredPreset>> group = group_of(backend->data_dir, request.presets);
    if (!group)
        co_return fail(std::move(group).error());
    const native::Bridge bridge = print_bridge(context);
    auto checking = check_devices(bridge, *group);
    CO_TRY(distinct, checking);
    // Opened after the printer checks, so a bad group fails without it; the approvals need its
    // source and account and so come next.
    auto connecting = live_events::Connection::open(*context.runtime, backend->auth_state->runtime,
                                                    request.source);
    CO_TRY(connection, connecting);
    if (Status approved = check_approvals(*runtime, request, *group, *connection); !approved)
        co_return approved;

    const fs::path root =
        live_events::watch_folder(connection->root(backend->data_dir), request.simulate);
    std::error_code made;
    // The overload with an error code reports failure there and doesn't throw. A folder that
    // already exists is no error.
    fs::create_directories(root, made);
    if (made)
        co_return fail(platform::system_error_text(made.value()));
    // Claimed before the journal is read, so its contents can't be taken over from under another
    // holder of the lease.
    Result<platform::FileInstanceLock> lease = live_events::lease(root);
    if (!lease)
        co_return fail(std::move(lease).error());
    Result<live_events::Journal> journal = live_events::Journal::load(root);
    if (!journal)
        co_return fail(std::move(journal).error());
    configure(*journal, request);
    // If the save fails, the runtime still has its earlier view and no watcher is started.
    if (Status saved = journal->save(root); !saved)
        co_return saved;

    // Clears a stop request left from before; otherwise it would still be standing when the new
    // run begins.
    runtime->clear_stop();
    runtime->set_view(fresh_view(request, *connection, journal->config->next));
    runtime->publish(*journal, std::nullopt);
    // The group and journal are moved in here, so every use of them, the view and the publishing
    // included, has to come earlier.
    live_events::WatchRun run{
        .service = live_events::connection_service(context.runtime, backend->data_dir, *connection),
        .printer = bridge_sheet_printer(bridge, backend->data_dir),
        .group = std::move(*group),
        .journal = std::move(*journal),
        .root = root,
        .backend_lock = backend->backend_lock,
        .pool = context.runtime,
        .runtime = runtime,
        .events = request.events,
        .simulate = request.simulate};
    // Ownership of the lease passes to the task. Left as a local, it would be released when this
    // function returns, while the watcher still works in the folder.
    auto owned_lease = std::make_shared<platform::FileInstanceLock>(std::move(*lease));
    context.runtime->spawn(live_events::watch_task(std::move(run), std::move(owned_lease)));
    co_return Status{};
}

}  // namespace

platform::Task<CommandReply> live_events_start_command(CommandContext context,
                                                       Arguments arguments) {
    StartRequest request = read_request(arguments);
    // Checked before waiting for the lock, so an invalid event list is refused at once.
    if (Status valid = live_events::validate_events(request.events); !valid)
        co_return fail(std::move(valid).error());
    const std::shared_ptr<Backend> backend = context.backend;
    auto waiting = backend->backend_lock->wait();
    // Held until start has finished, then released when the command returns; the run carries its
    // own reference to the lock.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto starting = start(std::move(context), std::move(request));
    co_return command_reply(co_await std::move(starting));
}

}  // namespace app
