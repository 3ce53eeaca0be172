/*
 * Builds the turned picture by walking the output in row order and asking, for each output pixel,
 * which input pixel it comes from. The input is read while a second buffer of the same byte count
 * is filled.
 */
#include "windows_print/image_orientation.hpp"

#include <cstring>

namespace windows_print {
namespace {

struct Source {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

// Where output pixel (column k, row i) comes from in a w × h input.
Source source_of(std::uint16_t orientation, std::uint32_t k, std::uint32_t i, std::uint32_t w,
                 std::uint32_t h) {
    // In cases 5 to 8, k runs below h and i below w, so no subtraction wraps. With a 3 × 2 input
    // and orientation 6, output (0, 0) comes from input (0, 1), the bottom left pixel: a clockwise
    // quarter turn.
    switch (orientation) {
        case 2:
            return {w - 1 - k, i};
        case 3:
            return {w - 1 - k, h - 1 - i};
        case 4:
            return {k, h - 1 - i};
        case 5:
            return {i, k};
        case 6:
            return {i, h - 1 - k};
        case 7:
            return {w - 1 - i, h - 1 - k};
        case 8:
            return {w - 1 - i, k};
        default:
            return {k, i};
    }
}

}  // namespace

Raster orient_image(Raster raster, std::uint16_t orientation) {
    if (orientation < 2 || orientation > 8)
        return raster;
    const std::uint32_t w = raster.width;
    const std::uint32_t h = raster.height;
    const bool turned = orientation >= 5;
    Raster out{PixelBytes(raster.pixels.size()), turned ? h : w, turned ? w : h};
    for (std::uint32_t i = 0; i < out.height; ++i) {
        for (std::uint32_t k = 0; k < out.width; ++k) {
            const Source from = source_of(orientation, k, i, w, h);
            std::memcpy(&out.pixels[(std::size_t{i} * out.width + k) * 4],
                        &raster.pixels[(std::size_t{from.y} * w + from.x) * 4], 4);
        }
    }
    return out;
}

}  // namespace windows_print
