#pragma once
// Pixels of a page: the page raster at a resolution and the sheet preview.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "native/records/document_info.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "windows_print/artwork.hpp"
#include "windows_print/pixel_bytes.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print {

// Pixels laid out as a Raster's, held elsewhere.
struct RasterView {
    std::span<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// 8-bit B, G, R, A, rows top to bottom without padding; opaque (composited over white).
struct Raster {
    PixelBytes pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline constexpr std::uint32_t print_longest_edge = 20000;
inline constexpr std::uint32_t preview_longest_edge = 1200;

// A PDF page rendered at width_mm × height_mm and `dpi`, reduced to the longest edge; an image is
// decoded at its own pixels (reduced, never enlarged) and turned upright, whatever the size given.
Result<Raster> raster(const Artwork& artwork, std::size_t page_index, double width_mm,
                      double height_mm, double dpi, std::uint32_t longest_edge);

inline RasterView view_of(Raster& raster) {
    return {raster.pixels, raster.width, raster.height};
}

class FinishedRows;

// `raster` of an image, its rows handed to `finished` band by band while it is decoded, before
// it is turned upright.
Result<Raster> image_raster(const Artwork::Image& image, std::uint32_t longest_edge,
                            FinishedRows& finished);

// `raster` of a PDF page, left where the renderer put it.
Result<platform::PdfPagePixels> pdf_page_pixels(const platform::PdfDocument& document,
                                                std::size_t page_index, double width_mm,
                                                double height_mm, double dpi,
                                                std::uint32_t longest_edge);

// The page at its scaled size and offsets on a white sheet 1200 pixels on its longer side, with
// the request's colour conversion and the printable area as a dashed outline (red when the document
// needs clipping, grey otherwise).
Result<Raster> paper_raster(const Artwork& artwork, std::size_t page_index,
                            const native::DocumentInfo& document, const Paper& paper,
                            const native::HelperRequest& request);

}  // namespace windows_print
