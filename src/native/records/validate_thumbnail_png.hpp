#pragma once
// Checks that a preview the engine produced is a small, well-formed PNG before it is shown or
// cached.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/result.hpp"

namespace native {

inline constexpr std::size_t max_thumbnail_png_bytes = std::size_t{8} << 20;
inline constexpr std::uint32_t max_thumbnail_png_edge = 1200;

// Walks every chunk with its CRC; the image data itself is not decoded.
Status validate_thumbnail_png(std::span<const std::uint8_t> png);

}  // namespace native
