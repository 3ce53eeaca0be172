/*
 * Checks a preset's editable values against fixed limits, for a submitted form and, through the
 * conversion from a stored preset, for the settings file as well. Tightening a limit therefore
 * also makes existing settings files with values outside it fail to load.
 */
#include <cmath>

#include "platform/unicode_text.hpp"
#include "state/ids.hpp"
#include "state/preset.hpp"

namespace state {
namespace {

// Both limits are allowed values; NaN and the infinities are refused.
bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

bool valid_name(std::string_view name) {
    // Checked before upsert_preset trims the name, so surrounding blanks count towards the 100.
    return !platform::is_blank(name) && platform::count_characters(name) <= 100 &&
           !platform::contains_control(name);
}

bool valid_printer_id(std::string_view printer_id) {
    return !printer_id.empty() && printer_id.size() <= 255 &&
           !platform::contains_white_space(printer_id) && !platform::contains_control(printer_id);
}

}  // namespace

PresetInput PresetInput::of(const Preset& preset) {
    // Filled by position: the order must follow PresetInput's members, and swapped offsets would
    // still compile.
    return {preset.id,          preset.name,        preset.printer_id, preset.scale_percent,
            preset.offset_x_mm, preset.offset_y_mm, preset.png_dpi,    preset.color_management};
}

Status PresetInput::validate() const {
    TRY(color_management.validate());
    if (!within(offset_x_mm, -50, 50) || !within(offset_y_mm, -50, 50)) {
        return fail("Printer offsets must be between -50 and 50 mm.");
    }
    if (id)
        TRY(validate_id(*id));
    if (!valid_name(name))
        return fail("Enter a preset name between 1 and 100 characters.");
    if (!valid_printer_id(printer_id))
        return fail("Choose a printer for this preset.");
    if (!within(scale_percent, 10, 200))
        return fail("Scale must be between 10% and 200%.");
    if (png_dpi && !within(*png_dpi, 1, 9600)) {
        return fail(
            "PNG resolution must be between 1 and 9600 DPI, or left blank to use the file "
            "metadata.");
    }
    return {};
}

}  // namespace state
