#pragma once
// Driver settings in the shape of a DEVMODEW: the 220-byte public part with the fields the engine
// reads at their offsets, then a private part of fixed length holding the CUPS options. The private
// part never changes length, so settings saved with other options still compare equal in size with
// the printer's defaults.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::devmode {

inline constexpr std::size_t public_size = 220;
inline constexpr std::size_t private_size = 1024;
inline constexpr std::size_t total_size = public_size + private_size;

// Byte offsets of the public fields (little endian).
inline constexpr std::size_t spec_version = 64;
inline constexpr std::size_t driver_version = 66;
inline constexpr std::size_t size = 68;
inline constexpr std::size_t driver_extra = 70;
inline constexpr std::size_t fields = 72;
inline constexpr std::size_t orientation = 76;
inline constexpr std::size_t scale = 84;
inline constexpr std::size_t copies = 86;
inline constexpr std::size_t color = 92;
inline constexpr std::size_t duplex = 94;
inline constexpr std::size_t form_name = 102;
inline constexpr std::size_t form_name_units = 32;

// dmFields bits.
inline constexpr std::uint32_t dm_orientation = 0x1;
inline constexpr std::uint32_t dm_scale = 0x10;
inline constexpr std::uint32_t dm_copies = 0x100;
inline constexpr std::uint32_t dm_color = 0x800;
inline constexpr std::uint32_t dm_duplex = 0x1000;
inline constexpr std::uint32_t dm_formname = 0x10000;

inline constexpr std::uint16_t current_spec_version = 0x0401;
inline constexpr std::uint16_t orientation_portrait = 1;
inline constexpr std::uint16_t orientation_landscape = 2;
inline constexpr std::uint16_t color_monochrome = 1;
inline constexpr std::uint16_t color_color = 2;
inline constexpr std::uint16_t duplex_simplex = 1;
inline constexpr std::uint16_t duplex_long_edge = 2;   // DMDUP_VERTICAL
inline constexpr std::uint16_t duplex_short_edge = 3;  // DMDUP_HORIZONTAL

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset);
void write_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void write_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

}  // namespace platform::devmode
