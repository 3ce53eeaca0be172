#pragma once
// JPEG images: the header and row-by-row decoding into sRGB BGRA, backed by libjpeg-turbo with
// LittleCMS for embedded profiles.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/result.hpp"

namespace platform {

struct JpegHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Result<JpegHeader> jpeg_header(const std::filesystem::path& path);

// Decodes at the smallest DCT scale (1, 1/2, 1/4 or 1/8) that still gives at least
// min_width × min_height pixels, so large photos are reduced while they are decoded. `begin` is
// told that size once (its failure stops the decoding), then `row` gets every row top to bottom as
// width × 4 bytes B, G, R, A (alpha 255), converted to sRGB through the embedded profile when there
// is one. Grey, YCbCr, RGB, CMYK and YCCK images all arrive in that one form. EXIF orientation is
// not applied.
Status jpeg_decode(const std::filesystem::path& path, std::uint32_t min_width,
                   std::uint32_t min_height,
                   const std::function<Status(std::uint32_t width, std::uint32_t height)>& begin,
                   const std::function<void(const std::uint8_t* bgra)>& row);

}  // namespace platform
