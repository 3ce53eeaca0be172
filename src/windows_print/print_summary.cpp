/*
 * Builds the paper and printer facts of a ticket from its raw DEVMODE bytes. The bytes go through
 * dm() first, and a failure there ends the call before a field is read. The form name is then
 * turned from UTF-16 into UTF-8 and stripped of its NUL padding, with a size in inches standing in
 * when nothing is left. The sheet size comes from the caller and is passed on unchanged.
 */
#include "windows_print/print_summary.hpp"

#include <string>
#include <vector>

#include "platform/devmode_layout.hpp"
#include "platform/number_text.hpp"
#include "windows_print/devmode.hpp"

namespace windows_print {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Picks the length of the sequence by the size of c: below 0x80 one byte, below 0x800 two, below
// 0x10000 three, otherwise four. U+00D7 gives 0xC3 0x97. Surrogates are not filtered here, so the
// caller must have paired or replaced them.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high_surrogate(std::uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16 with every unpaired surrogate replaced by U+FFFD.
std::string utf8_of(const std::vector<std::uint16_t>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto unit = units[i];
        if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            // The high unit supplies the upper ten bits and the low unit the lower ten: D83D DE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i below skips the low
            // unit, which would otherwise be read again as unpaired.
            append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

// NULs inside the text stay; those at the two ends go. Text made up of NULs alone becomes empty,
// which makes summary() fall back to the size in inches.
std::string without_outer_nuls(std::string text) {
    const auto first = text.find_first_not_of('\0');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of('\0');
    return text.substr(first, last - first + 1);
}

// "8.50 × 11.00 in" for a sheet without a form name.
std::string inch_name(double width_mm, double height_mm) {
    return platform::format_fixed(width_mm / 25.4, 2) + " \u00d7 " +
           platform::format_fixed(height_mm / 25.4, 2) + " in";
}

}  // namespace

Result<state::PrintSummary> summary(const native::HelperRequest& request,
                                    std::span<const std::uint8_t> devmode, double paper_width_mm,
                                    double paper_height_mm) {
    const auto view = TRY(dm(devmode));
    auto paper_name = without_outer_nuls(utf8_of(view.form_name()));
    if (paper_name.empty())
        paper_name = inch_name(paper_width_mm, paper_height_mm);
    // A copy count below 2, including 0, is reported as 1, and an orientation other than landscape
    // counts as portrait.
    state::PrintSummary result{
        .paper_name = std::move(paper_name),
        .paper_width_mm = paper_width_mm,
        .paper_height_mm = paper_height_mm,
        .orientation = view.orientation() == platform::devmode::orientation_landscape ? "landscape"
                                                                                      : "portrait",
        .copies = view.copies() < 2 ? 1u : static_cast<std::uint32_t>(view.copies()),
        .printer_name = request.printer_name,
        .color_mode = std::nullopt,
    };
    // The colour field means something only when its bit is set in the field mask. Without the bit
    // the mode stays empty, which is different from "color".
    if ((view.fields() & platform::devmode::dm_color) != 0) {
        result.color_mode =
            view.color() == platform::devmode::color_monochrome ? "monochrome" : "color";
    }
    return result;
}

}  // namespace windows_print
