#pragma once
// PNG images: the header, row-by-row decoding into sRGB BGRA, and encoding, backed by libpng with
// LittleCMS for embedded profiles.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Result<PngHeader> png_header(const std::filesystem::path& path);

// Decodes at the image's own size: `begin` is told the size once (its failure stops the decoding),
// then `row` gets every row top to bottom as width × 4 bytes B, G, R, A with straight alpha,
// converted to sRGB through the embedded profile when there is one. Palette, grey, 16-bit and
// interlaced images all arrive in that one form.
Status png_decode(const std::filesystem::path& path,
                  const std::function<Status(std::uint32_t width, std::uint32_t height)>& begin,
                  const std::function<void(const std::uint8_t* bgra)>& row);

struct PngEncoding {
    double dpi = 96;
    int zlib_level = 6;
    // libpng's choice of the best filter per row; otherwise every row uses the Sub filter, which
    // costs far less time for previews.
    bool adaptive_filters = true;
};

// Writes an RGB PNG (colour type 2, alpha ignored) of BGRA rows, with the resolution in pHYs.
Result<std::vector<std::uint8_t>> png_encode_bgra(std::span<const std::uint8_t> bgra,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const PngEncoding& encoding);

}  // namespace platform
