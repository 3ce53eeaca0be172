/*
 * Copies one picked file of a given kind into a fresh folder of the capture store. The kind
 * selects an extension list, which narrows the dialog and is then handed on to the copying step.
 * The import does not check the kind itself, so the caller has to run the kind check first.
 */
#include "booth/media_import.hpp"

#include <utility>

#include "booth/capture_store.hpp"
#include "booth/record_files.hpp"
#include "platform/file_folders.hpp"
#include "state/ids.hpp"
#include "windows_booth/import_media.hpp"
#include "windows_booth/media_dialogs.hpp"

namespace booth {

namespace {

platform::FileFilter filter_of(const std::string& kind) {
    if (kind == "image")
        return {kind, {"png", "jpg", "jpeg", "webp", "bmp", "avif"}};
    if (kind == "audio")
        return {kind, {"wav", "mp3", "m4a", "aac"}};
    if (kind == "video")
        return {kind, {"mp4", "mov", "webm"}};
    // Whatever is not one of the three kinds above ends here, so "filter" and an unchecked kind
    // alike get the "cube" list.
    return {kind, {"cube"}};
}

}  // namespace

Status check_media_kind(const std::string& kind) {
    if (kind != "image" && kind != "audio" && kind != "video" && kind != "filter")
        return fail("Unknown asset type");
    return {};
}

platform::Task<Result<json::Tree>> import_media(platform::AsyncRuntime& runtime,
                                                std::shared_ptr<platform::SystemDialogs> dialogs,
                                                std::filesystem::path data_dir, std::string kind) {
    // Made before the dialog opens; a cancelled or refused import leaves it empty.
    const std::filesystem::path folder = capture_store(data_dir) / state::unique_id("asset");
    if (Status made = platform::create_folders(folder); !made)
        co_return fail(std::move(made).error());
    platform::FileFilter filter = filter_of(kind);
    // Kept as a copy because the filter is moved into the dialog call, while the import at the end
    // still needs the list.
    const std::vector<std::string> extensions = filter.extensions;
    auto picking = windows_booth::pick_files(runtime, std::move(dialogs), std::move(filter));
    CO_TRY(picked, picking);
    // No answer and an empty list both count as cancelled, which makes front() below valid; files
    // after the first are ignored.
    if (!picked->has_value() || (*picked)->empty())
        co_return fail("Import cancelled.");
    const std::filesystem::path& chosen = (*picked)->front();
    Result<std::vector<std::string>> local = windows_booth::pick_images({chosen});
    if (!local)
        co_return fail(std::move(local).error());
    co_return windows_booth::import_media(local->front(), folder, extensions);
}

}  // namespace booth
