/*
 * Builds a PDF or PNG completely in memory, then puts it at the output path with one atomic write.
 * The path is resolved first, so a request without one fails before anything is rendered.
 */
#include "windows_print/engine_outputs.hpp"

#include "native/records/engine_reply.hpp"
#include "state/atomic_write.hpp"
#include "windows_print/png_output.hpp"
#include "windows_print/preview_pdf.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {
namespace {

Result<std::string> output_path(const native::HelperRequest& request) {
    if (!request.output_path)
        return fail("Preview output path missing.");
    return *request.output_path;
}

}  // namespace

Result<json::Tree> write_preview(const Artwork& artwork, const native::DocumentInfo& document,
                                 const Paper& paper, const native::HelperRequest& request) {
    const std::string path = TRY(output_path(request));
    const std::vector<std::uint8_t> pdf = TRY(pdf_preview(artwork, document, paper, request));
    TRY(state::atomic_write(path, pdf));
    // Reached only after the write succeeded, so the reply does not announce a file that could not
    // be written.
    return native::engine_reply::written(document, path);
}

Result<json::Tree> write_thumbnail(const Artwork& artwork, const native::DocumentInfo& document,
                                   const Paper& paper, const native::HelperRequest& request) {
    const std::string path = TRY(output_path(request));
    // Index 0 picks the first page; `document` still describes all pages, and the reply carries it
    // whole.
    const Raster picture = TRY(paper_raster(artwork, 0, document, paper, request));
    const std::vector<std::uint8_t> png = TRY(encode_png(picture));
    TRY(state::atomic_write(path, png));
    return native::engine_reply::written(document, path);
}

}  // namespace windows_print
