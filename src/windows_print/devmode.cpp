/*
 * Reads DEVMODE fields at fixed byte offsets from a borrowed span. A `Devmode` is first made in
 * `dm`, whose length check has to precede the accessors, since they test no bounds of their own.
 */
#include "windows_print/devmode.hpp"

#include "platform/devmode_layout.hpp"

namespace windows_print {

namespace layout = platform::devmode;

std::uint16_t Devmode::spec_version() const {
    return layout::read_u16(bytes_, layout::spec_version);
}
std::uint16_t Devmode::driver_version() const {
    return layout::read_u16(bytes_, layout::driver_version);
}
std::uint16_t Devmode::size() const {
    return layout::read_u16(bytes_, layout::size);
}
std::uint16_t Devmode::driver_extra() const {
    return layout::read_u16(bytes_, layout::driver_extra);
}
std::uint32_t Devmode::fields() const {
    return layout::read_u32(bytes_, layout::fields);
}
std::uint16_t Devmode::orientation() const {
    return layout::read_u16(bytes_, layout::orientation);
}
// The count is signed in DEVMODE, so stored 0xFFFF reads as -1.
std::int16_t Devmode::copies() const {
    return static_cast<std::int16_t>(layout::read_u16(bytes_, layout::copies));
}
std::uint16_t Devmode::color() const {
    return layout::read_u16(bytes_, layout::color);
}

// Returns the units as stored: nothing is cut at a terminating zero.
std::vector<std::uint16_t> Devmode::form_name() const {
    std::vector<std::uint16_t> units(layout::form_name_units);
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = layout::read_u16(bytes_, layout::form_name + 2 * i);
    }
    return units;
}

Result<Devmode> dm(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < devmode_public_size || bytes.size() > devmode_size_limit) {
        return fail("The saved driver settings are incomplete.");
    }
    const Devmode view(bytes);
    // The block must describe itself exactly: a size of 220 with 100 driver bytes needs 320 bytes,
    // neither more nor fewer.
    if (view.size() < devmode_public_size ||
        std::size_t{view.size()} + view.driver_extra() != bytes.size()) {
        return fail("The saved driver ticket has invalid dimensions.");
    }
    return view;
}

// Works on raw bytes without calling `dm`, so the block must already reach both fields. The OR
// keeps the other field bits set.
void set_full_scale(std::span<std::uint8_t> bytes) {
    layout::write_u16(bytes, layout::scale, 100);
    layout::write_u32(bytes, layout::fields,
                      layout::read_u32(bytes, layout::fields) | layout::dm_scale);
}

}  // namespace windows_print
