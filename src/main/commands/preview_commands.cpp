/*
 * Renders an artwork with a stored preset in two ways that share their preparation. Under the
 * back-end lock, preview_source loads the preset, checks the file and finds the printer, and
 * strict_request turns these into a request for the helper program. preview_file adds an output
 * path, runs the helper, checks what it reports and wrote, and passes the PDF to the viewer on the
 * blocking pool. render_artwork_preview instead gives the request to the thumbnail routine and
 * returns its picture. The lock is held until either coroutine ends.
 */
#include "main/commands/preview_commands.hpp"

#include <system_error>
#include <utility>

#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/request_builder.hpp"
#include "native/records/require_document.hpp"
#include "native/records/validate_file.hpp"
#include "native/thumbnail.hpp"
#include "platform/async_lock.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace app {
namespace {

constexpr std::string_view viewer_unavailable =
    "The preview was saved, but Windows could not open its PDF viewer.";

// What is rendered: the checked file with the stored preset for its installed printer.
struct Artwork {
    // A copy, since the loaded state it comes from is gone once checked_artwork returns.
    state::StoredPreset stored;
    std::filesystem::path file;
};

// The preset is looked up before the file is checked, so with both wrong the user hears about the
// preset.
Result<Artwork> checked_artwork(const std::filesystem::path& data_dir, std::string_view preset_id,
                                std::string_view file_path) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    const state::StoredPreset* stored = TRY(saved.preset(preset_id));
    std::filesystem::path file = TRY(native::validate_file(file_path));
    return Artwork{*stored, std::move(file)};
}

// The artwork with the preset's installed printer; the caller holds the back-end lock.
struct PreviewSource {
    Artwork artwork;
    native::Printer printer;
};

// Owns its path and strings by value, so the coroutine doesn't rely on the caller's variables
// while it is suspended in the printer lookup.
platform::Task<Result<PreviewSource>> preview_source(native::Bridge bridge,
                                                     std::filesystem::path data_dir,
                                                     std::string preset_id, std::string file_path) {
    Result<Artwork> artwork = checked_artwork(data_dir, preset_id, file_path);
    if (!artwork)
        co_return fail(std::move(artwork).error());
    auto finding = native::printer(std::move(bridge), artwork->stored.preset.printer_id);
    CO_TRY(printer, finding);
    co_return PreviewSource{std::move(*artwork), std::move(*printer)};
}

// Everything one run of the helper needs: which program to start and what to ask of it.
struct EngineCall {
    std::filesystem::path program;
    native::HelperRequest request;
};

// Rendering needs the preset's saved print settings and a colour setup that converts strictly.
Result<native::HelperRequest> strict_request(const std::filesystem::path& data_dir,
                                             const Artwork& artwork,
                                             const native::Printer& printer) {
    return request_for(data_dir, artwork.stored, printer, artwork.file, true);
}

// Chooses a fresh name for each preview, so an earlier PDF that may still be open in a viewer is
// not the target. The folder is created when absent; one that already exists is no error. The file
// itself is not created here.
Result<std::filesystem::path> new_preview_path(const std::filesystem::path& data_dir) {
    std::filesystem::path path =
        data_dir / native::previews_folder / (state::unique_id("preview") + ".pdf");
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return fail("Could not create preview folder: " +
                    platform::system_error_text(error.value()));
    return path;
}

Result<EngineCall> preview_call(const std::filesystem::path& data_dir, const Artwork& artwork,
                                const native::Printer& printer) {
    EngineCall call;
    // Built first, so a preset that can't be rendered strictly is refused before the preview
    // folder is touched.
    call.request = TRY(strict_request(data_dir, artwork, printer));
    const std::filesystem::path preview = TRY(new_preview_path(data_dir));
    call.request.output_path = preview.string();
    call.program = TRY(helper_path());
    return call;
}

// The outcome of a checked run: the path as the file check returned it and the document details
// from the helper's response.
struct WrittenPreview {
    std::filesystem::path canonical;
    native::DocumentInfo document;
};

// The engine must have written where it was told; the written file is checked as any artwork.
Result<WrittenPreview> written_preview(const std::filesystem::path& preview,
                                       native::HelperResponse response) {
    // A missing path and a different path are refused alike. The comparison is by the path's text,
    // without consulting the disk, so the helper has to repeat the path as it was given.
    if (!response.output_path || std::filesystem::path(*response.output_path).compare(preview) != 0)
        return fail("The native print component returned an unexpected preview path.");
    // Consumes the response, so it has to come after the output path has been compared.
    native::DocumentInfo document = TRY(native::require_document(std::move(response)));
    // Checks the file that should now exist, so a response that merely claims success isn't
    // enough.
    std::filesystem::path canonical =
        TRY(native::validate_file(platform::lossy_utf8(preview.native())));
    return WrittenPreview{std::move(canonical), std::move(document)};
}

}  // namespace

// The null test comes first and short-circuits, so a missing opener and one that reports failure
// end in the same message.
Status open_preview_document(platform::DocumentOpener* opener, const std::filesystem::path& path) {
    if (opener == nullptr || !opener->open(path))
        return fail(std::string(viewer_unavailable));
    return {};
}

platform::Task<Result<PreviewResult>> preview_file(native::Bridge bridge,
                                                   std::shared_ptr<Backend> backend,
                                                   std::shared_ptr<platform::DocumentOpener> opener,
                                                   std::string file_path, std::string preset_id) {
    auto waiting = backend->backend_lock->wait();
    // Held to the end of the coroutine, so the state, the rendering and the hand-over to the
    // viewer all fall under one lock.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // A reference into the backend, which this coroutine's own shared pointer keeps alive across
    // the suspensions.
    const std::filesystem::path& data_dir = backend->data_dir;
    // The bridge is copied here because the helper run below needs it again.
    auto finding = preview_source(bridge, data_dir, std::move(preset_id), std::move(file_path));
    CO_TRY(source, finding);
    Result<EngineCall> call = preview_call(data_dir, source->artwork, source->printer);
    if (!call)
        co_return fail(std::move(call).error());
    // Kept apart from the request, which is moved into the helper run, so the reported path can be
    // compared afterwards.
    const std::filesystem::path preview(*call->request.output_path);
    // Taken before the bridge is moved away; the opening job below still needs a runtime.
    std::shared_ptr<platform::AsyncRuntime> runtime = bridge.runtime;
    auto rendering = native::invoke(std::move(bridge), std::move(call->program), "preview",
                                    std::move(call->request));
    CO_TRY(response, rendering);
    Result<WrittenPreview> written = written_preview(preview, std::move(response).take());
    if (!written)
        co_return fail(std::move(written).error());
    // Opening may block, so it runs on the pool. The job shares ownership of the opener and copies
    // the path, since the written preview is still needed for the result.
    auto job = [opener, path = written->canonical] {
        return open_preview_document(opener.get(), path);
    };
    auto opening = platform::run_blocking(*runtime, std::move(job));
    CO_TRY(opened, opening);
    // The answer names the checked path, not the one that was requested from the helper.
    PreviewResult result{platform::lossy_utf8(written->canonical.native()),
                         std::move(written->document)};
    co_return result;
}

platform::Task<Result<native::ArtworkPreview>> render_artwork_preview(
    native::Bridge bridge, std::shared_ptr<Backend> backend, std::string file_path,
    std::string preset_id) {
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    const std::filesystem::path& data_dir = backend->data_dir;
    auto finding = preview_source(bridge, data_dir, std::move(preset_id), std::move(file_path));
    CO_TRY(source, finding);
    // No output path is set on this request, unlike the one for the file preview; the picture
    // comes back as the result of the call.
    Result<native::HelperRequest> request =
        strict_request(data_dir, source->artwork, source->printer);
    if (!request)
        co_return fail(std::move(request).error());
    // Resolved before the rendering starts, so a helper that can't be located is reported as its
    // own error.
    Result<std::filesystem::path> program = helper_path();
    if (!program)
        co_return fail(std::move(program).error());
    // The last use of the bridge, which can therefore be moved; the lookup above worked on a copy.
    auto rendering = native::thumbnail_mode(std::move(bridge), std::move(*program), data_dir,
                                            std::move(*request), "thumbnail");
    co_return co_await std::move(rendering);
}

platform::Task<CommandReply> preview_file_command(CommandContext context, Arguments arguments) {
    // Building the bridge touches neither the backend nor the opener, so moving both out of the
    // context in the same call is fine in any evaluation order.
    auto previewing =
        preview_file(print_bridge(context), std::move(context.backend), std::move(context.opener),
                     arguments.value("filePath").get<std::string>(),
                     arguments.value("presetId").get<std::string>());
    Result<PreviewResult> result = co_await std::move(previewing);
    co_return command_reply(std::move(result));
}

platform::Task<CommandReply> render_artwork_preview_command(CommandContext context,
                                                            Arguments arguments) {
    auto rendering = render_artwork_preview(print_bridge(context), std::move(context.backend),
                                            arguments.value("filePath").get<std::string>(),
                                            arguments.value("presetId").get<std::string>());
    Result<native::ArtworkPreview> preview = co_await std::move(rendering);
    co_return command_reply(std::move(preview));
}

}  // namespace app
