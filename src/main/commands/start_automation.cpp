/*
 * Starts a hot-folder run: every check comes first, then the settings are frozen, the journal is
 * committed, and the run is spawned as a task of its own. The command holds the back-end lock
 * throughout the start, but does not wait for the run to end. Until the spawn, the lease and the
 * frozen copies belong to the starting coroutine, so an early return gives them up; afterwards the
 * run's task owns them. One cancel flag is shared by the controller, the loop and the adapters.
 */
#include "main/commands/start_automation.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "automation/commit.hpp"
#include "automation/folder_guard.hpp"
#include "automation/journal.hpp"
#include "automation/run_lease.hpp"
#include "automation/run_loop.hpp"
#include "automation/scan.hpp"
#include "json/tree.hpp"
#include "live_events/printer_group.hpp"
#include "main/commands/automation_adapter.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/printer_readiness.hpp"
#include "main/commands/request_builder.hpp"
#include "main/commands/snapshot_files.hpp"
#include "platform/async_lock.hpp"
#include "platform/file_write_watch.hpp"
#include "platform/system_error.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;

// Read once per start, so changing it does not affect a run that already has its pointer.
std::atomic<platform::FileSystem*> automation_files{&platform::system_file_system()};

constexpr std::string_view kSamePrinterText =
    "Choose different physical printers, not two queues for the same printer.";

// The run's private copies of the presets' driver settings, deleted again unless kept.
class FrozenSettings {
  public:
    explicit FrozenSettings(fs::path data_dir) : data_dir_(std::move(data_dir)) {}
    // The source is left with an empty list. Otherwise its destructor would delete the copies that
    // the running task still needs.
    FrozenSettings(FrozenSettings&& other) noexcept
        : data_dir_(std::move(other.data_dir_)), ids_(std::exchange(other.ids_, {})) {}
    ~FrozenSettings() { remove_all(); }

    // The preset as the run prints it: its snapshot id names a fresh copy of its settings.
    Result<state::StoredPreset> freeze(state::StoredPreset preset) {
        if (!preset.snapshot_id)
            return fail("Missing printer settings");
        const std::string id = state::unique_id("automation-snapshot");
        const std::optional<fs::path> from = snapshot_file(data_dir_, *preset.snapshot_id);
        const std::optional<fs::path> to = snapshot_file(data_dir_, id);
        if (!from || !to)
            return fail("Missing printer settings");
        std::error_code error;
        // With no copy options an existing target is an error, so a copy never replaces another
        // snapshot.
        fs::copy_file(*from, *to, fs::copy_options::none, error);
        if (error)
            return fail("Could not freeze printer settings: " +
                        platform::system_error_text(error.value()));
        // Recorded only after the copy succeeded; the list names the files this object has to
        // delete.
        ids_.push_back(id);
        preset.snapshot_id = id;
        return preset;
    }

    void remove_all() {
        for (const std::string& id : ids_)
            remove_snapshot(data_dir_, id);
        // Emptied so that the destructor, which calls this again, finds nothing left to do.
        ids_.clear();
    }

  private:
    fs::path data_dir_;
    std::vector<std::string> ids_;
};

// What a start needs once the checks that do not involve a printer have passed.
struct Prepared {
    automation::AutomationConfig config;
    std::vector<state::StoredPreset> presets;
    automation::FolderGuard guard;
    fs::path helper;
};

Result<Prepared> prepare(const fs::path& data_dir, automation::AutomationConfig config) {
    Prepared prepared;
    prepared.config = TRY(automation::validate_config(std::move(config), data_dir));
    state::SavedState saved = TRY(state::load_state(data_dir));
    // The presets are copied out, since the saved state ends with this function. They keep the
    // order of config.ids(), which the adapters follow and the journal's rotation ids share, so
    // sorting them here would break that match.
    for (const std::string& id : prepared.config.ids())
        prepared.presets.push_back(*TRY(saved.preset(id)));
    TRY(live_events::validate_group(prepared.presets));
    prepared.guard = TRY(automation::FolderGuard::capture(prepared.config));
    prepared.helper = TRY(helper_path());
    return prepared;
}

// Takes its arguments by value, so the coroutine's frame owns them across each wait for the
// bridge.
platform::Task<Status> check_printers(native::Bridge bridge, fs::path data_dir,
                                      std::vector<state::StoredPreset> presets) {
    std::set<std::string> identities;
    for (const state::StoredPreset& stored : presets) {
        auto lookup = native::printer(bridge, stored.preset.printer_id);
        CO_TRY(printer, lookup);
        // A single preset has nothing to clash with, so the identity query is skipped for it.
        if (presets.size() > 1) {
            auto identifying = native::printer_identity(bridge, printer->name);
            CO_TRY(identity, identifying);
            // The insert reports false when an earlier preset's printer gave the same identity,
            // even if the queue names differ.
            if (!identities.insert(*identity).second)
                co_return fail(std::string(kSamePrinterText));
        }
        if (Status ready = printer_can_submit(*printer); !ready)
            co_return ready;
        // Built only to see whether it can be: strict mode fails on a missing ticket, a changed
        // queue name or a colour setup that does not pass. The request itself is thrown away.
        Result<native::HelperRequest> request =
            request_for(data_dir, stored, *printer, std::nullopt, true);
        if (!request)
            co_return fail(std::move(request).error());
    }
    co_return Status{};
}

platform::Task<Result<automation::Baseline>> baseline_of(
    platform::AsyncRuntime& runtime, const automation::AutomationConfig& config) {
    automation::Baseline baseline;
    // The baseline stays empty and the folder is not scanned, so no file is recorded as having
    // been there before the run.
    if (config.include_existing)
        co_return baseline;
    // The job owns a copy of the folder path, and the scan runs as blocking work, away from the
    // coroutine.
    auto job = [folder = config.incoming_folder] { return automation::scan(folder); };
    auto scanning = platform::run_blocking(runtime, std::move(job));
    CO_TRY(scanned, scanning);
    for (automation::ScannedFile& file : *scanned)
        baseline.emplace(std::move(file.path), file.stamp);
    co_return baseline;
}

// Where the rotation continues: at the journal's turn for the same presets in the same order.
void take_rotation(automation::Journal& journal, const automation::AutomationConfig& config) {
    const std::vector<std::string> ids = config.ids();
    // The order counts. With a journal at ids a, b and turn 1, starting a, b again keeps turn 1,
    // while b, a or a alone goes back to turn 0.
    if (journal.rotation_ids != ids) {
        journal.rotation_ids = ids;
        journal.next_printer = 0;
    }
    journal.config = config;
}

// The run's own task: the lease is closed before the controller turns idle, so that a start
// right after `running` turned false is never refused as another instance's run.
platform::Task<void> run_task(automation::RunLoop run, FrozenSettings frozen,
                              std::shared_ptr<platform::FileInstanceLock> lease) {
    // Copied out before the run is moved into the loop, because it is needed again after the loop
    // ends.
    std::shared_ptr<automation::Controller> controller = run.controller;
    auto running = automation::run_loop(std::move(run));
    ::Status ended = co_await std::move(running);
    // Done by hand while the lease is still held; left to the destructor, it would happen only
    // after the controller had already turned idle.
    frozen.remove_all();
    lease.reset();
    controller->finish(ended ? std::nullopt : std::optional<std::string>(ended.error()));
}

platform::Task<Result<automation::AutomationState>> start(CommandContext context,
                                                          automation::AutomationConfig config) {
    // Keeps the back end alive for the whole coroutine; data_dir and controller below are
    // references into it.
    const std::shared_ptr<Backend> backend = context.backend;
    const fs::path& data_dir = backend->data_dir;
    automation::Controller& controller = *backend->automation_controller;
    if (Status inactive = controller.ensure_inactive(); !inactive)
        co_return fail(std::move(inactive).error());
    // Taken before the state and journal are read, and released by any early return below.
    Result<platform::FileInstanceLock> lease = automation::acquire_lease(data_dir);
    if (!lease)
        co_return fail(std::move(lease).error());
    Result<Prepared> prepared = prepare(data_dir, std::move(config));
    if (!prepared)
        co_return fail(std::move(prepared).error());
    const native::Bridge bridge = print_bridge(context);
    auto checking = check_printers(bridge, data_dir, prepared->presets);
    CO_TRY(usable, checking);
    // Created before the scan, so the watch already exists while the baseline is being taken.
    auto watch = std::make_shared<platform::FolderWriteWatch>(prepared->config.incoming_folder);
    auto scanning = baseline_of(*context.runtime, prepared->config);
    CO_TRY(baseline, scanning);
    Result<automation::Journal> journal = automation::Journal::load(data_dir);
    if (!journal)
        co_return fail(std::move(journal).error());
    journal->recover();

    automation::CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    // Deletes the copies made so far if a later freeze or the commit fails.
    FrozenSettings frozen(data_dir);
    std::vector<NativeAdapter> adapters;
    for (const state::StoredPreset& stored : prepared->presets) {
        Result<state::StoredPreset> run_preset = frozen.freeze(stored);
        if (!run_preset)
            co_return fail(std::move(run_preset).error());
        adapters.emplace_back(bridge, std::move(*run_preset), data_dir, prepared->helper,
                              prepared->guard, cancel);
    }
    take_rotation(*journal, prepared->config);
    // Loaded once, so the commit here and the loop later write through the same file system.
    platform::FileSystem* files = automation_files.load();
    // The last step that can refuse the start; the controller only becomes active after it.
    if (Status committed = automation::commit(*files, data_dir, *journal, controller); !committed)
        co_return fail(std::move(committed).error());

    controller.begin(prepared->config, prepared->presets.front(), cancel);
    automation::RunLoop run{.data_dir = data_dir,
                            .config = prepared->config,
                            .journal = std::move(*journal),
                            .baseline = std::move(*baseline),
                            .adapter = std::make_shared<GroupAdapter>(std::move(adapters)),
                            .controller = backend->automation_controller,
                            .cancel = cancel,
                            .backend_lock = backend->backend_lock,
                            .runtime = context.runtime,
                            .interval = std::chrono::seconds(1),
                            .turn_limit = std::nullopt,
                            .files = files,
                            .watch = std::move(watch)};
    // Read before the task is spawned, so the answer shows the run as it begins and not some later
    // progress.
    automation::AutomationState answer = controller.state();
    // Shared ownership is moved into the task, which leaves it the sole owner, so its reset really
    // does release the lease.
    auto owned_lease = std::make_shared<platform::FileInstanceLock>(std::move(*lease));
    context.runtime->spawn(run_task(std::move(run), std::move(frozen), std::move(owned_lease)));
    co_return answer;
}

}  // namespace

void use_automation_file_system(platform::FileSystem& files) {
    automation_files.store(&files);
}

platform::Task<CommandReply> start_automation_command(CommandContext context, Arguments arguments) {
    // Parsed before the lock is requested, so a malformed configuration is refused without
    // waiting.
    Result<automation::AutomationConfig> config =
        json::from_tree<automation::AutomationConfig>(arguments.value("config"));
    if (!config)
        co_return fail(std::move(config).error());
    // The context is moved away below, so this copy keeps the lock's owner alive. It is declared
    // before the guard and therefore outlives it.
    const std::shared_ptr<Backend> backend = context.backend;
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto starting = start(std::move(context), std::move(*config));
    co_return command_reply(co_await std::move(starting));
}

}  // namespace app
