/*
 * Translates between CUPS options and a fixed-size DEVMODE byte block. Encoding writes the options
 * twice over where needed: public fields for orientation, copies, colour, duplex and form name,
 * and a private text holding the options that must come back exactly. Decoding first proves the
 * block has this layout, then reads the private text, and last lets the public orientation and
 * copies decide their two options. Both directions share the same name and value checks, so text
 * written by the encoder passes the decoder.
 */
#include "platform/cups_devmode.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

using namespace devmode;

// Private part: magic, the length of the option text, then "name=value\n" lines, zero-filled.
constexpr std::array<std::uint8_t, 8> magic = {'C', 'V', 'C', 'U', 'P', 'S', 0, 1};
// The text follows the 8 magic bytes and a 4-byte length, so it starts 12 bytes into the private
// part.
constexpr std::size_t text_offset = magic.size() + 4;
constexpr std::size_t text_capacity = private_size - text_offset;

constexpr std::array<std::string_view, 4> private_options = {"media", "print-color-mode",
                                                             "print-quality", "sides"};
constexpr std::string_view orientation_option = "orientation-requested";
constexpr std::string_view copies_option = "copies";

bool is_private_option(std::string_view name) {
    return std::find(private_options.begin(), private_options.end(), name) != private_options.end();
}

// A newline would end the option's line early and the rest would be read as another option. The
// explicit length 2 is needed because a view built from the literal alone would stop before the
// NUL.
bool valid_value(std::string_view value) {
    return value.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos;
}

// dmOrientation knows only portrait and landscape: the half-turned IPP orientations, reverse
// landscape (5) and reverse portrait (6), are kept beside it in the private part.
bool is_reverse_orientation(std::string_view value) {
    return value == "5" || value == "6";
}

// Whether a kept reverse orientation still agrees with dmOrientation as it now is.
bool agrees_with(std::string_view reverse, std::uint16_t public_orientation) {
    // "5" agrees with landscape and "6" with portrait. The test treats anything but "5" as "6", so
    // callers must pass a value that is_reverse_orientation accepts.
    return (reverse == "5") == (public_orientation == orientation_landscape);
}

// Builds the private lines. The reverse orientations are taken first, because the next test drops
// every other orientation along with copies, which travel in public fields. A name outside the
// known set is an error rather than being left out silently.
Result<std::string> option_text(const CupsOptions& options) {
    std::string text;
    for (const auto& [name, value] : options) {
        if (name == orientation_option && is_reverse_orientation(value)) {
            text += name + "=" + value + "\n";
            continue;
        }
        if (name == orientation_option || name == copies_option)
            continue;
        if (!is_private_option(name))
            return fail("The printer option " + name + " is not known.");
        if (!valid_value(value))
            return fail("The printer option " + name + " is not valid.");
        text += name + "=" + value + "\n";
    }
    // This limit is what keeps the copy into the private part in encode_devmode inside the buffer.
    if (text.size() > text_capacity)
        return fail("The printer options do not fit its settings.");
    return text;
}

// The whole text must be a number: "2x" stops before the end and fails, as does an empty text. The
// range is checked before the cast, so nothing is cut off as long as the callers' limits fit 16
// bits.
Result<std::uint16_t> parse_small(std::string_view text, int low, int high) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) {
        return fail("The printer option value " + std::string(text) + " is out of range.");
    }
    return static_cast<std::uint16_t>(value);
}

// The view points into the caller's options and is valid only while that entry stays unchanged.
std::string_view orientation_value(const CupsOptions& options) {
    const auto found = options.find(std::string(orientation_option));
    return found == options.end() ? std::string_view() : std::string_view(found->second);
}

std::uint16_t orientation_of(const CupsOptions& options) {
    return landscape_orientation(options) ? orientation_landscape : orientation_portrait;
}

Result<std::uint16_t> copies_of(const CupsOptions& options) {
    const auto found = options.find(std::string(copies_option));
    if (found == options.end())
        return std::uint16_t{1};
    // 32767 is the largest count that stays positive when decode_devmode reads the field back as a
    // signed 16-bit number.
    return parse_small(found->second, 1, 32767);
}

// Without a print-color-mode the answer is colour; the field bit for it is set separately, from
// color_choice.
std::uint16_t color_of(const CupsOptions& options) {
    const auto found = options.find("print-color-mode");
    const bool mono = found != options.end() &&
                      (found->second == "monochrome" || found->second == "process-monochrome" ||
                       found->second == "bi-level");
    return mono ? color_monochrome : color_color;
}

// dmDuplex from sides; 0 (the field left out) when the settings do not say.
std::uint16_t duplex_of(const CupsOptions& options) {
    const auto found = options.find("sides");
    if (found == options.end())
        return 0;
    if (found->second == "two-sided-long-edge")
        return duplex_long_edge;
    if (found->second == "two-sided-short-edge")
        return duplex_short_edge;
    return duplex_simplex;
}

// The paper's common name ("A4", "Letter", "4x6"); empty when the size has none.
void write_form_name(std::span<std::uint8_t> bytes, const CupsOptions& options) {
    const auto media = options.find("media");
    if (media == options.end())
        return;
    const pwg_media_t* pwg = pwgMediaForPWG(media->second.c_str());
    if (pwg == nullptr || pwg->ppd == nullptr)
        return;
    const std::string_view name(pwg->ppd);
    // Each character takes one 16-bit unit. Stopping one unit short leaves the last one zero from
    // the buffer's initial fill, so a long name is cut but still terminated.
    for (std::size_t i = 0; i < name.size() && i + 1 < form_name_units; ++i) {
        write_u16(bytes, form_name + 2 * i, static_cast<unsigned char>(name[i]));
    }
}

}  // namespace

bool landscape_orientation(const CupsOptions& options) {
    const auto value = orientation_value(options);
    return value == "4" || value == "5";
}

bool reverse_orientation(const CupsOptions& options) {
    return is_reverse_orientation(orientation_value(options));
}

Result<std::vector<std::uint8_t>> encode_devmode(const DriverSettings& settings) {
    const auto text = TRY(option_text(settings.options));
    const auto copy_count = TRY(copies_of(settings.options));
    // Starting from zeros matters: fields not written below, the end of the form name and the
    // space after the option text all rely on it.
    std::vector<std::uint8_t> bytes(total_size, 0);
    std::uint32_t field_bits = dm_orientation | dm_copies | dm_formname;
    if (settings.color_choice)
        field_bits |= dm_color;
    const std::uint16_t sides = duplex_of(settings.options);
    if (sides != 0)
        field_bits |= dm_duplex;
    write_u16(bytes, spec_version, current_spec_version);
    write_u16(bytes, driver_version, settings.driver_version);
    write_u16(bytes, size, public_size);
    write_u16(bytes, driver_extra, private_size);
    write_u32(bytes, fields, field_bits);
    write_u16(bytes, orientation, orientation_of(settings.options));
    write_u16(bytes, scale, 100);
    write_u16(bytes, devmode::copies, copy_count);
    write_u16(bytes, color, color_of(settings.options));
    write_u16(bytes, duplex, sides);
    write_form_name(bytes, settings.options);
    std::copy(magic.begin(), magic.end(), bytes.begin() + public_size);
    // The length counts the text alone, without magic or length field, and the decoder measures it
    // against the same text_capacity.
    write_u32(bytes, public_size + magic.size(), static_cast<std::uint32_t>(text.size()));
    std::copy(text.begin(), text.end(), bytes.begin() + public_size + text_offset);
    return bytes;
}

Result<CupsOptions> decode_devmode(std::span<const std::uint8_t> bytes) {
    const Error foreign{"These settings were not made by this printer's driver."};
    // The size comparison must come first: the reads after it use fixed offsets and run only when
    // the block is known to be long enough.
    if (bytes.size() != total_size || read_u16(bytes, size) != public_size ||
        read_u16(bytes, driver_extra) != private_size ||
        !std::equal(magic.begin(), magic.end(), bytes.begin() + public_size)) {
        return foreign;
    }
    const auto length = read_u32(bytes, public_size + magic.size());
    // The length comes from the block itself, so it is bounded before a view of that many bytes is
    // formed.
    if (length > text_capacity)
        return foreign;
    const auto* start = reinterpret_cast<const char*>(bytes.data() + public_size + text_offset);
    std::string_view text(start, length);
    CupsOptions options;
    while (!text.empty()) {
        const auto line_end = text.find('\n');
        // Every line must end in a newline, the last one too; a remainder without one rejects the
        // block. A length of zero skips the loop and is accepted.
        if (line_end == std::string_view::npos)
            return foreign;
        const auto line = text.substr(0, line_end);
        text.remove_prefix(line_end + 1);
        // Only the first "=" separates, so a value may contain more of them.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            return foreign;
        const std::string name(line.substr(0, equals));
        const auto value = line.substr(equals + 1);
        // An orientation line is accepted only with 5 or 6, the values option_text writes.
        const bool kept_orientation = name == orientation_option && is_reverse_orientation(value);
        if (!(kept_orientation || is_private_option(name)) || !valid_value(value))
            return foreign;
        // If a name appears twice, the later line wins.
        options[name] = std::string(value);
    }
    const std::uint16_t public_orientation = read_u16(bytes, orientation);
    const auto kept = options.find(std::string(orientation_option));
    // The public field overrules a kept value that contradicts it: a kept "5" with dmOrientation
    // now portrait becomes "3", and a kept "6" with landscape becomes "4". A kept "5" that still
    // sees landscape stays.
    if (kept == options.end() || !agrees_with(kept->second, public_orientation))
        options[std::string(orientation_option)] =
            public_orientation == orientation_landscape ? "4" : "3";
    // Read as signed, so 0xFFFF is -1 and, like 0, becomes one copy.
    const auto copy_count = static_cast<std::int16_t>(read_u16(bytes, devmode::copies));
    options[std::string(copies_option)] = std::to_string(copy_count < 1 ? 1 : copy_count);
    return options;
}

}  // namespace platform
