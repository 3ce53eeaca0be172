#pragma once
// Density, EXIF orientation and embedded-profile facts read straight from a JPEG's header segments.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/result.hpp"

namespace windows_print::image_metadata {

// The header bytes the reader looks at; the artwork reader never hands over more than this.
inline constexpr std::size_t max_header_bytes = std::size_t{16} << 20;

struct JpegMetadata {
    std::optional<std::pair<double, double>> density;  // (horizontal, vertical) dots per inch
    std::uint16_t orientation = 1;                     // EXIF orientation 1..8
    bool embedded_icc_profile = false;
};

namespace exif {

enum class ByteOrder { little_endian, big_endian };

// A number inside the TIFF block; it must lie wholly inside, else "Truncated EXIF metadata.".
Result<std::uint16_t> u16_at(std::span<const std::uint8_t> block, std::size_t index,
                             ByteOrder order);
Result<std::uint32_t> u32_at(std::span<const std::uint8_t> block, std::size_t index,
                             ByteOrder order);

}  // namespace exif

// Walks the segments up to the start of the image data. Bytes past max_header_bytes are not looked
// at.
Result<JpegMetadata> jpeg(std::span<const std::uint8_t> data);

}  // namespace windows_print::image_metadata
