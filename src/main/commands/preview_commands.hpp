#pragma once
// preview_file and render_artwork_preview: what a saved preset would put on paper for an artwork,
// rendered by the print engine with the preset's saved settings under the back-end lock. The file
// preview is a PDF kept in "previews" and opened in the desktop's PDF viewer; the artwork preview
// is a PNG of the sheet that travels in the answer and leaves no file behind.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "main/commands/backend.hpp"
#include "main/commands/command.hpp"
#include "native/bridge.hpp"
#include "native/records/artwork_preview.hpp"
#include "native/records/document_info.hpp"
#include "platform/async_runtime.hpp"
#include "platform/system_open.hpp"

namespace app {

struct PreviewResult {
    std::string path;  // the canonical path of the written preview PDF
    native::DocumentInfo document;
};

// Blocking: hands the preview to the desktop's PDF viewer without waiting for the viewer. No
// opener counts as a desktop that could not open it.
Status open_preview_document(platform::DocumentOpener* opener, const std::filesystem::path& path);

platform::Task<Result<PreviewResult>> preview_file(native::Bridge bridge,
                                                   std::shared_ptr<Backend> backend,
                                                   std::shared_ptr<platform::DocumentOpener> opener,
                                                   std::string file_path, std::string preset_id);

platform::Task<Result<native::ArtworkPreview>> render_artwork_preview(
    native::Bridge bridge, std::shared_ptr<Backend> backend, std::string file_path,
    std::string preset_id);

platform::Task<CommandReply> preview_file_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> render_artwork_preview_command(CommandContext context,
                                                            Arguments arguments);

}  // namespace app

template <>
struct json::Record<app::PreviewResult> {
    static constexpr std::string_view name = "PreviewResult";
    static auto fields() {
        using P = app::PreviewResult;
        return std::tuple{required("path", &P::path), required("document", &P::document)};
    }
};
