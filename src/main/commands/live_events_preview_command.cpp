/*
 * Renders the first sheet a live event offers with a stored preset and returns the image together
 * with its measured document. The command checks the event id, takes the backend lock and hands
 * over to preview, which loads the preset, connects, lists the sheets, fetches the first one and
 * calls render. When the result fits, preview also records an approval in the live-events runtime,
 * tied to the answer's id. The lock is held until the reply has been built.
 */
#include "main/commands/live_events_preview_command.hpp"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "live_events/connection.hpp"
#include "live_events/sheet_source.hpp"
#include "live_events/view.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/live_events_commands.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/request_builder.hpp"
#include "native/thumbnail.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace app {

struct EventPreview {
    std::string id;
    std::string file_name;
    std::vector<std::uint8_t> png;
    native::DocumentInfo document;
};

}  // namespace app

// Gives the reply its JSON keys and field order. The specialisation has to stand before the first
// command_reply call on an EventPreview, which is why the app namespace is closed and opened again
// around it.
template <>
struct json::Record<app::EventPreview> {
    static constexpr std::string_view name = "EventPreview";
    static auto fields() {
        using P = app::EventPreview;
        return std::tuple{json::required("id", &P::id), json::required("fileName", &P::file_name),
                          json::required("png", &P::png), json::required("document", &P::document)};
    }
};

namespace app {

namespace {

constexpr std::string_view kWatching = "Stop event watching before previewing a different sheet.";
constexpr std::string_view kNothingReady =
    "This event has no ready unprinted sheet to preview. Create a sheet in CORVANTA, then try "
    "again.";

// Context and preset are references, so the caller must keep both alive until the task is done;
// preview does so by awaiting it with both in its own frame.
platform::Task<Result<native::ArtworkPreview>> render(const CommandContext& context,
                                                      const state::StoredPreset& preset,
                                                      std::filesystem::path file) {
    const native::Bridge bridge = print_bridge(context);
    auto lookup = native::printer(bridge, preset.preset.printer_id);
    CO_TRY(printer, lookup);
    const std::filesystem::path& data_dir = context.backend->data_dir;
    Result<native::HelperRequest> request = request_for(data_dir, preset, *printer, file, true);
    if (!request)
        co_return fail(std::move(request).error());
    Result<std::filesystem::path> helper = helper_path();
    if (!helper)
        co_return fail(std::move(helper).error());
    auto rendering = native::thumbnail_mode(bridge, std::move(*helper), data_dir,
                                            std::move(*request), "thumbnail");
    co_return co_await std::move(rendering);
}

platform::Task<Result<EventPreview>> preview(CommandContext context, std::string event_id,
                                             std::string preset_id, events_api::Source source) {
    const std::shared_ptr<Backend> backend = context.backend;
    live_events::Runtime& runtime = *backend->live_events_runtime;
    // Refused before any state is loaded or any connection opened, so a running watch costs the
    // caller nothing but this text.
    if (runtime.running())
        co_return fail(std::string(kWatching));
    Result<state::SavedState> saved = state::load_state(backend->data_dir);
    if (!saved)
        co_return fail(std::move(saved).error());
    Result<state::StoredPreset*> found = saved->preset(preset_id);
    if (!found)
        co_return fail(std::move(found).error());
    // Copied out of the loaded state, so rendering, the fingerprint and the approval all work from
    // the same preset values.
    const state::StoredPreset preset = **found;

    auto connecting =
        live_events::Connection::open(*context.runtime, backend->auth_state->runtime, source);
    CO_TRY(connection, connecting);
    auto listing = connection->sheets(*context.runtime, event_id);
    CO_TRY(sheets, listing);
    // Must come before front(), which is undefined on an empty list.
    if (sheets->empty())
        co_return fail(std::string(kNothingReady));
    // Refers into the sheet list, which therefore has to stay unchanged until the file name and id
    // have been used.
    const live_events::Sheet& first = sheets->front();
    auto fetching = live_events::catalog_source(*context.runtime, backend->data_dir, *connection,
                                                event_id, first.id);
    CO_TRY(local, fetching);

    EventPreview answer;
    // Made before rendering because the approval and the answer must carry the same id.
    answer.id = state::unique_id("event-preview");
    answer.file_name = first.file_name;
    auto rendering = render(context, preset, local->file);
    CO_TRY(rendered, rendering);
    // A sheet that does not fit is still returned as a preview, only without an approval. A failed
    // fingerprint, by contrast, fails the whole preview, so a fitting sheet is never returned
    // without its approval.
    if (rendered->document.fits == true) {
        Result<std::string> fingerprint = live_events::preset_fingerprint(preset);
        if (!fingerprint)
            co_return fail(std::move(fingerprint).error());
        // Account and source are taken from the open connection rather than from the request, so
        // the approval names what the sheet was really fetched through.
        runtime.record_approval({.account = connection->account,
                                 .event_id = event_id,
                                 .preset_id = preset.preset.id,
                                 .fingerprint = std::move(*fingerprint),
                                 .source = connection->source,
                                 .preview_id = answer.id});
    }
    // The image and document are moved out only now, after the fit has been read from the rendered
    // result.
    answer.png = std::move(rendered->png);
    answer.document = std::move(rendered->document);
    co_return answer;
}

}  // namespace

platform::Task<CommandReply> live_events_preview_command(CommandContext context,
                                                         Arguments arguments) {
    std::string event_id = arguments.value("eventId").get<std::string>();
    // Checked before waiting for the lock, so a malformed id is refused at once even while another
    // command holds it.
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    // A separate owner is needed because the context is moved into preview below. It is declared
    // before the guard, so it is destroyed after it and the lock still exists when the guard lets
    // go.
    const std::shared_ptr<Backend> backend = context.backend;
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto previewing = preview(std::move(context), std::move(event_id),
                              arguments.value("presetId").get<std::string>(), source_of(arguments));
    co_return command_reply(co_await std::move(previewing));
}

}  // namespace app
