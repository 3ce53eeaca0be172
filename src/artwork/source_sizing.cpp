/*
 * Measures artwork files and turns them into PDFs of a chosen sheet size. Both entry points are
 * coroutines that hand the file work to the runtime's blocking threads. Measuring checks the path
 * and reads the source without a lock. Preparing first takes the back-end lock, then checks the
 * mode and the file, builds an engine request from the preset unless the mode is "width", and runs
 * the sizing job. The first failure becomes the answer.
 */
#include "artwork/source_sizing.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "calibration/source_record.hpp"
#include "color/records/color_management.hpp"
#include "main/commands/request_builder.hpp"
#include "native/records/validate_file.hpp"
#include "platform/async_lock.hpp"
#include "platform/unicode_lossy.hpp"
#include "state/saved_state.hpp"
#include "windows_print/artwork.hpp"
#include "windows_source_sizing/inspect.hpp"
#include "windows_source_sizing/prepare_source.hpp"

namespace artwork {
namespace {

// Compared exactly: a mode in other letter case is another mode.
constexpr std::array<std::string_view, 3> sizing_modes{"paper", "printable", "width"};

bool is_sizing_mode(std::string_view mode) {
    return std::find(sizing_modes.begin(), sizing_modes.end(), mode) != sizing_modes.end();
}

// The stored preset sized with the printer's own colour handling, so that its colour settings
// (an application profile that is missing, say) neither change nor block the sizing.
state::StoredPreset with_default_colour(state::StoredPreset stored) {
    // The record was taken by value, so only this copy loses its colour settings; nothing is
    // written back to the saved state.
    stored.preset.color_management = color::ColorManagement{};
    return stored;
}

// The strict engine request of the preset for its installed printer.
platform::Task<Result<native::HelperRequest>> preset_request(native::Bridge bridge,
                                                             std::filesystem::path data_dir,
                                                             std::optional<std::string> preset_id,
                                                             std::filesystem::path source) {
    // The state is read anew for each request, and before the preset id is looked at, so an
    // unreadable state is reported ahead of a missing choice.
    Result<state::SavedState> saved = state::load_state(data_dir);
    if (!saved)
        co_return fail(std::move(saved).error());
    if (!preset_id)
        co_return fail("Choose a saved preset first.");
    // This lookup is given the data folder as well as the saved state, because the id may name a
    // calibration draft instead of a saved preset.
    Result<state::StoredPreset> stored = calibration::source_record(data_dir, *saved, *preset_id);
    if (!stored)
        co_return fail(std::move(stored).error());
    // The printer id is read from the record here, before the record is moved into its
    // colour-neutral copy below.
    auto lookup = native::printer(std::move(bridge), stored->preset.printer_id);
    CO_TRY(printer, lookup);
    const state::StoredPreset sizing = with_default_colour(std::move(stored).take());
    co_return app::request_for(data_dir, sizing, *printer, source, true);
}

// Everything of the command that runs under the back-end lock.
platform::Task<Result<SizedArtwork>> prepare_locked(SizingEngine engine,
                                                    std::filesystem::path data_dir,
                                                    PrepareArguments arguments) {
    if (!is_sizing_mode(arguments.mode))
        co_return fail("Choose paper, printable area, or sheet width.");
    Result<std::filesystem::path> source = native::validate_file(arguments.file_path);
    if (!source)
        co_return fail(std::move(source).error());
    // The name comes from the checked path and is kept now, because the sizing answers only with
    // the new PDF's path and measurements.
    std::string original_name = platform::lossy_utf8(source->filename().string());

    std::optional<native::HelperRequest> request;
    // A sheet width says all that "width" needs, so no preset is loaded and no printer is asked; a
    // preset id sent along is ignored and the request stays empty. The other two modes fail here
    // without a preset.
    if (arguments.mode != "width") {
        auto building = preset_request(engine.bridge, data_dir, arguments.preset_id, *source);
        CO_TRY(built, building);
        request = std::move(built).take();
    }

    // The job owns what it captures, since it runs on another thread. The mode is moved out of the
    // arguments, so nothing below may read arguments.mode.
    auto job = [spooler = engine.spooler, data_dir, source = *source,
                mode = std::move(arguments.mode), width_mm = arguments.width_mm,
                request = std::move(request)] {
        return windows_print::source_sizing::prepare_source(*spooler, data_dir, source, mode,
                                                            width_mm, request);
    };
    auto sizing = platform::run_blocking(*engine.bridge.runtime, std::move(job));
    CO_TRY(prepared, sizing);
    SizedArtwork sized;
    sized.path = platform::lossy_utf8(prepared->path.string());
    sized.document = std::move(prepared->document);
    sized.original_name = std::move(original_name);
    co_return sized;
}

// An image measured at an assumed resolution states none: its 72 DPI is for the proportions
// only, and a stated resolution would offer to keep a size the file never had.
Result<native::DocumentInfo> measured_source(const std::filesystem::path& source) {
    // source_info supplies the measurements, and a PDF keeps them unchanged. An image is inspected
    // a second time, only to learn whether its resolution was stated or assumed.
    native::DocumentInfo document = TRY(windows_print::source_sizing::source_info(source));
    if (document.format == "PDF")
        return document;
    const windows_print::ImageSize size =
        TRY(windows_print::image_size_optional(source, std::nullopt, true));
    if (size.resolution_assumed) {
        // Zero stands for no stated resolution. The other fields of the document, its page
        // measurements included, stay as they were measured.
        document.dpi_x = 0;
        document.dpi_y = 0;
    }
    return document;
}

}  // namespace

// The runtime and the path are taken by value because a coroutine can outlive the caller's own
// variables while it is suspended.
platform::Task<Result<native::DocumentInfo>> artwork_source_info(
    std::shared_ptr<platform::AsyncRuntime> runtime, std::string file_path) {
    Result<std::filesystem::path> source = native::validate_file(file_path);
    if (!source)
        co_return fail(std::move(source).error());
    // The checked path is copied into the job, so the blocking thread does not depend on this
    // frame's result object.
    auto job = [source = *source] { return measured_source(source); };
    auto measuring = platform::run_blocking(*runtime, std::move(job));
    co_return co_await std::move(measuring);
}

platform::Task<Result<SizedArtwork>> artwork_source_prepare(SizingEngine engine,
                                                            std::shared_ptr<app::Backend> backend,
                                                            PrepareArguments arguments) {
    // Waiting for the lock suspends the coroutine instead of blocking a thread. The backend
    // parameter keeps the lock's owner alive until the guard is gone.
    auto waiting = backend->backend_lock->wait();
    platform::AsyncLock::Guard held = co_await std::move(waiting);
    auto preparing = prepare_locked(std::move(engine), backend->data_dir, std::move(arguments));
    Result<SizedArtwork> answer = co_await std::move(preparing);
    // Reached for a failed sizing as well as a good one, since failures arrive as a Result. The
    // lock is thus free before the caller sees the answer.
    held.release();
    co_return answer;
}

}  // namespace artwork
