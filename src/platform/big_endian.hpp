#pragma once
// Unsigned big-endian numbers in outside bytes (PNG chunks, ICC headers, JPEG segments). A read
// that would run past the bytes answers none instead of reading beyond them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

inline std::optional<std::uint16_t> read_be16(std::span<const std::uint8_t> bytes,
                                              std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

inline std::optional<std::uint32_t> read_be32(std::span<const std::uint8_t> bytes,
                                              std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return std::nullopt;
    return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16 |
           std::uint32_t{bytes[offset + 2]} << 8 | std::uint32_t{bytes[offset + 3]};
}

}  // namespace platform
