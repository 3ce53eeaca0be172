/*
 * Repacks four-byte pixels, stored blue first, as R, G, B triplets without their fourth byte, and
 * deflates them in a single zlib call.
 */
#include "windows_print/deflated_rgb.hpp"

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace windows_print {
namespace {

constexpr int zlib_level = 6;

std::vector<std::uint8_t> rgb_of(const Raster& raster) {
    const std::size_t pixels = raster.pixels.size() / 4;
    std::vector<std::uint8_t> rgb(pixels * 3);
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        rgb[3 * pixel] = raster.pixels[4 * pixel + 2];
        rgb[3 * pixel + 1] = raster.pixels[4 * pixel + 1];
        rgb[3 * pixel + 2] = raster.pixels[4 * pixel];
    }
    return rgb;
}

}  // namespace

Result<std::string> deflated_rgb(const Raster& raster) {
    const std::vector<std::uint8_t> rgb = rgb_of(raster);
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 then
    // sets `length` to the bytes it wrote, and the resize below cuts the unused tail.
    uLongf length = compressBound(static_cast<uLong>(rgb.size()));
    std::string out(length, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &length, rgb.data(),
                                 static_cast<uLong>(rgb.size()), zlib_level);
    if (status != Z_OK)
        return fail(zError(status));
    out.resize(length);
    return out;
}

}  // namespace windows_print
