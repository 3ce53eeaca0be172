/*
 * Produces page pixels from image or PDF artwork and composes the sheet preview. Images are
 * decoded at their own size and turned upright, while PDF pages are rendered at a size computed
 * from millimetres and dpi. The preview chooses a dpi that fits the sheet, fetches the page
 * picture, converts its colours, scales it onto a white canvas and draws the printable outline on
 * top. Positions are signed, because a page can reach past the sheet's edges.
 */
#include "windows_print/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "windows_print/color_transform.hpp"
#include "windows_print/image_orientation.hpp"
#include "windows_print/image_stream.hpp"
#include "windows_print/pixel_rounding.hpp"

namespace windows_print {
namespace {

// Counts the pixels of the full-size page, before reduction to the longest edge. Exactly 10,000 ×
// 10,000 still passes.
constexpr std::uint64_t max_page_pixels = 100'000'000;

// Members stand in the byte order of a pixel: blue, green, red. {40, 60, 210} is therefore a red.
struct Colour {
    std::uint8_t b, g, r;
};

constexpr Colour outline_grey{170, 170, 170};
constexpr Colour outline_red{40, 60, 210};

std::int64_t to_canvas(double mm, double dpi) {
    return round_to_i32(mm * dpi / 25.4);
}

// Does no bounds check: x and y must already lie on the canvas. A negative value would turn into a
// huge index in the cast.
void put(Raster& canvas, std::int64_t x, std::int64_t y, Colour colour) {
    std::uint8_t* p =
        &canvas.pixels[(static_cast<std::size_t>(y) * canvas.width + static_cast<std::size_t>(x)) *
                       4];
    p[0] = colour.b, p[1] = colour.g, p[2] = colour.r, p[3] = 255;
}

// Five pixels on and five off, along rows and columns alike: sums ending in 0 to 4 are drawn. Both
// arguments must be non-negative, since % keeps the sign of a negative sum.
bool dashed(std::int64_t row, std::int64_t column) {
    return (row + column) % 10 <= 4;
}

void draw_printable_outline(Raster& canvas, const Paper& paper, double dpi, Colour colour) {
    const std::int64_t left = to_canvas(paper.printable_left_mm, dpi);
    const std::int64_t top = to_canvas(paper.printable_top_mm, dpi);
    // The right and bottom edges are turned into the last pixel inside the area: an edge at 1200
    // gives 1199, the last column of a canvas 1200 wide.
    const std::int64_t right = to_canvas(paper.printable_right_mm, dpi) - 1;
    const std::int64_t bottom = to_canvas(paper.printable_bottom_mm, dpi) - 1;
    const std::int64_t last_row = std::min<std::int64_t>(std::int64_t{canvas.height} - 1, bottom);
    const std::int64_t first_column = std::max<std::int64_t>(left, 0);
    const std::int64_t last_column = std::min<std::int64_t>(std::int64_t{canvas.width} - 1, right);
    // The loop bounds are clamped, but the edges themselves are not. A top of -3 starts the loop
    // at row 0, which doesn't equal top, so an edge off the canvas is left out and not moved to
    // the border.
    for (std::int64_t row = std::max<std::int64_t>(top, 0); row <= last_row; ++row) {
        if (row == top || row == bottom) {
            for (std::int64_t column = first_column; column <= last_column; ++column) {
                if (dashed(row, column))
                    put(canvas, column, row, colour);
            }
            continue;
        }
        // Rows between top and bottom carry just the two side pixels, each tested against the
        // canvas on its own.
        for (std::int64_t column : {left, right}) {
            if (column >= first_column && column <= last_column && dashed(row, column)) {
                put(canvas, column, row, colour);
            }
        }
    }
}

// Nearest-neighbour placement of the page picture; whatever falls off the canvas is dropped.
void place(Raster& canvas, const Raster& picture, std::int64_t x0, std::int64_t y0,
           std::int64_t target_width, std::int64_t target_height) {
    // The ranges count in target pixels, not canvas pixels. With x0 = -20, a target 300 wide and a
    // canvas 200 wide, columns 20 to 219 are copied and land on canvas columns 0 to 199.
    const std::int64_t first_row = std::max<std::int64_t>(0, -y0);
    const std::int64_t last_row =
        std::min<std::int64_t>(target_height, std::int64_t{canvas.height} - y0);
    const std::int64_t first_column = std::max<std::int64_t>(0, -x0);
    const std::int64_t last_column =
        std::min<std::int64_t>(target_width, std::int64_t{canvas.width} - x0);
    for (std::int64_t r = first_row; r < last_row; ++r) {
        // Since r stays below target_height, the quotient stays below picture.height. A picture of
        // 600 rows shown in 300 takes source row 40 for r = 20. A target of zero height never
        // enters the loop, so there is no division by zero.
        const std::uint64_t source_row = static_cast<std::uint64_t>(r) * picture.height /
                                         static_cast<std::uint64_t>(target_height);
        const std::uint8_t* source = picture.pixels.data() + source_row * picture.width * 4;
        std::uint8_t* out =
            canvas.pixels.data() + (static_cast<std::size_t>(y0 + r) * canvas.width) * 4;
        for (std::int64_t c = first_column; c < last_column; ++c) {
            const std::uint64_t source_column = static_cast<std::uint64_t>(c) * picture.width /
                                                static_cast<std::uint64_t>(target_width);
            std::memcpy(out + static_cast<std::size_t>(x0 + c) * 4, source + source_column * 4, 4);
        }
    }
}

}  // namespace

Result<platform::PdfPagePixels> pdf_page_pixels(const platform::PdfDocument& document,
                                                std::size_t page_index, double width_mm,
                                                double height_mm, double dpi,
                                                std::uint32_t longest_edge) {
    const std::uint32_t width = round_to_pixels(width_mm * dpi / 25.4, 1);
    const std::uint32_t height = round_to_pixels(height_mm * dpi / 25.4, 1);
    // One factor is widened to 64 bits first, because the product of two 32-bit sizes can
    // overflow. The test uses the unreduced size, so a page over the limit is refused even when
    // longest_edge would have made it small.
    if (std::uint64_t{width} * height > max_page_pixels) {
        return fail("This page exceeds the safe 300 DPI raster limit.");
    }
    // Rendering straight at the reduced size gives what reducing the full rendering would.
    const PixelSize target = reduced_size(width, height, longest_edge);
    return document.render_page_pixels(page_index, target.width, target.height);
}

Result<Raster> image_raster(const Artwork::Image& image, std::uint32_t longest_edge,
                            FinishedRows& finished) {
    Raster decoded = TRY(image_stream(image.path, longest_edge, &finished));
    return orient_image(std::move(decoded), image.orientation);
}

Result<Raster> raster(const Artwork& artwork, std::size_t page_index, double width_mm,
                      double height_mm, double dpi, std::uint32_t longest_edge) {
    // Image artwork leaves page_index, the millimetre size and dpi unused; longest_edge alone
    // affects the decoding.
    if (const auto* image = std::get_if<Artwork::Image>(&artwork.form)) {
        Raster decoded = TRY(image_stream(image->path, longest_edge));
        return orient_image(std::move(decoded), image->orientation);
    }
    const auto& pdf = std::get<Artwork::Pdf>(artwork.form);
    const platform::PdfPagePixels page =
        TRY(pdf_page_pixels(pdf.document, page_index, width_mm, height_mm, dpi, longest_edge));
    // Copies the pixels out of the renderer's page, which is released on return. pdf_page_pixels
    // avoids this copy for callers that can work on the page itself.
    return Raster{{page.bytes().begin(), page.bytes().end()}, page.width(), page.height()};
}

Result<Raster> paper_raster(const Artwork& artwork, std::size_t page_index,
                            const native::DocumentInfo& document, const Paper& paper,
                            const native::HelperRequest& request) {
    if (page_index >= document.pages.size())
        return fail("The page is not part of this artwork.");
    const native::PageInfo& page = document.pages[page_index];
    // 30480 is 1200 × 25.4, so the longer side comes out at 1200 pixels. A sheet of 210 × 297 mm
    // gets about 102.6 dpi and a canvas of about 848 × 1200.
    const double dpi = 30480 / std::max(paper.width_mm, paper.height_mm);
    Raster canvas;
    canvas.width = round_to_pixels(paper.width_mm * dpi / 25.4, 0);
    canvas.height = round_to_pixels(paper.height_mm * dpi / 25.4, 0);
    // Filling all four channels with 255 makes the sheet opaque white.
    canvas.pixels.assign(std::size_t{canvas.width} * canvas.height * 4, 255);

    Raster picture = TRY(raster(artwork, page_index, page.scaled_width_mm, page.scaled_height_mm,
                                dpi, preview_longest_edge));
    // Converted before it is placed, so the white sheet and the outline keep their plain colours.
    TRY(convert(picture, request));

    // Centres the page, then shifts it: 100 mm on a 210 mm sheet with an offset of 5 starts at 55
    // + 5 = 60 mm. A page wider than the sheet can give a negative start, which place() crops.
    const std::int64_t x0 =
        to_canvas((paper.width_mm - page.scaled_width_mm) * 0.5 + request.offset_x_mm, dpi);
    const std::int64_t y0 =
        to_canvas((paper.height_mm - page.scaled_height_mm) * 0.5 + request.offset_y_mm, dpi);
    // The target size comes from the page's millimetres and not from the picture, whose pixel
    // count may differ, as with an image decoded at its own size. place() scales between the two.
    const std::int64_t target_width = round_to_pixels(page.scaled_width_mm * dpi / 25.4, 1);
    const std::int64_t target_height = round_to_pixels(page.scaled_height_mm * dpi / 25.4, 1);
    place(canvas, picture, x0, y0, target_width, target_height);
    // Drawn last, or the page picture would cover it.
    draw_printable_outline(canvas, paper, dpi,
                           document.requires_clipping ? outline_red : outline_grey);
    return canvas;
}

}  // namespace windows_print
