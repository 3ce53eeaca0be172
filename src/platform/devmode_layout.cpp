/*
 * Reads and writes little-endian numbers byte by byte, so neither the host's byte order nor the
 * alignment of an offset matters. The 32-bit functions build on the 16-bit ones, low half first.
 * Offsets are not checked: the whole number must lie inside the span.
 */
#include "platform/devmode_layout.hpp"

namespace platform::devmode {

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The shift binds before the "or": bytes 01 04 give 0x0401.
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Widened before the shift, since a 16-bit value would be promoted to signed int and could
    // overflow.
    return static_cast<std::uint32_t>(read_u16(bytes, offset)) |
           static_cast<std::uint32_t>(read_u16(bytes, offset + 2)) << 16;
}

void write_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value & 0xff);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void write_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    write_u16(bytes, offset, static_cast<std::uint16_t>(value & 0xffff));
    write_u16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace platform::devmode
