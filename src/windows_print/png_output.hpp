#pragma once
// Encoding a raster as the PNG of a preview or thumbnail.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/png_codec.hpp"
#include "platform/result.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {

inline constexpr std::size_t max_preview_png_bytes = std::size_t{64} << 20;

// Previews are encoded for speed: they are shown once and kept small by their 1200-pixel bound.
inline constexpr platform::PngEncoding preview_png_encoding{96, 1, false};

// An RGB PNG at 96 DPI.
Result<std::vector<std::uint8_t>> encode_png(const Raster& raster);

}  // namespace windows_print
