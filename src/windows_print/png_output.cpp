/*
 * Encodes a raster with the preview settings and reports an error when the PNG is larger than 64
 * MiB.
 */
#include "windows_print/png_output.hpp"

namespace windows_print {

Result<std::vector<std::uint8_t>> encode_png(const Raster& raster) {
    std::vector<std::uint8_t> png = TRY(platform::png_encode_bgra(
        raster.pixels, raster.width, raster.height, preview_png_encoding));
    if (png.size() > max_preview_png_bytes)
        return fail("The preview image exceeded its size limit.");
    return png;
}

}  // namespace windows_print
