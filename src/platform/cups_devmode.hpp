#pragma once
// Driver settings in the shape of a DEVMODEW: the 220-byte public part with the fields the engine
// reads at their offsets, then a private part of fixed length holding the CUPS options. The private
// part never changes length, so settings saved with other options still compare equal in size with
// the printer's defaults.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/cups_settings_dialog.hpp"
#include "platform/result.hpp"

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
inline constexpr std::size_t form_name = 102;
inline constexpr std::size_t form_name_units = 32;

// dmFields bits.
inline constexpr std::uint32_t dm_orientation = 0x1;
inline constexpr std::uint32_t dm_scale = 0x10;
inline constexpr std::uint32_t dm_copies = 0x100;
inline constexpr std::uint32_t dm_color = 0x800;
inline constexpr std::uint32_t dm_formname = 0x10000;

inline constexpr std::uint16_t current_spec_version = 0x0401;
inline constexpr std::uint16_t orientation_portrait = 1;
inline constexpr std::uint16_t orientation_landscape = 2;
inline constexpr std::uint16_t color_monochrome = 1;
inline constexpr std::uint16_t color_color = 2;

std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset);
void write_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void write_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);

}  // namespace platform::devmode

namespace platform {

// What one DEVMODE of this layer says.
struct DriverSettings {
    std::uint16_t driver_version = 0;
    bool color_choice = false;  // the queue offers print-color-mode: dmColor is meaningful
    CupsOptions options;
};

// Whether orientation-requested lays the page across the long edge (landscape 4, reverse
// landscape 5), and whether it turns the sheet half round besides (5, reverse portrait 6).
bool landscape_orientation(const CupsOptions& options);
bool reverse_orientation(const CupsOptions& options);

// The DEVMODE bytes: orientation-requested and copies go to dmOrientation and dmCopies, media names
// its form, print-color-mode sets dmColor; media, print-color-mode, print-quality and sides are
// kept in the private part, and so is orientation-requested when it is reverse landscape (5) or
// reverse portrait (6). Fails when an option is not one of these or the options do not fit.
Result<std::vector<std::uint8_t>> encode_devmode(const DriverSettings& settings);

// The options of DEVMODE bytes made by encode_devmode, with orientation-requested and copies read
// back from the public fields (which the engine may have changed); a kept reverse orientation
// stands while dmOrientation still says the same side. Fails for any other bytes.
Result<CupsOptions> decode_devmode(std::span<const std::uint8_t> bytes);

}  // namespace platform
