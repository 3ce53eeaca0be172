/*
 * Checks the form of a preset's color settings and whether they can be used for output. validate
 * looks at the profile identifier alone; validate_output calls it first and then applies the rules
 * for application-managed color.
 */
#include "color/color_management.hpp"

#include "state/preset.hpp"

namespace color {
namespace {

constexpr const char* kChooseManagedProfile = "Choose an installed or imported ICC profile.";

}  // namespace

bool is_managed_profile_id(std::string_view id) {
    // 68 characters are the four of "icc-" and 64 hexadecimal digits. Uppercase digits are
    // refused, so an identifier has a single spelling.
    if (id.size() != 68 || id.substr(0, 4) != "icc-")
        return false;
    for (char c : id.substr(4)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

Status ColorManagement::validate() const {
    if (profile_id && !is_managed_profile_id(*profile_id))
        return fail(kChooseManagedProfile);
    return {};
}

Status ColorManagement::validate_output(const std::optional<state::PrintSummary>& summary) const {
    TRY(validate());
    // With printer-managed color the remaining settings have no effect on the result, so a missing
    // profile is accepted.
    if (mode == ColorMode::Printer)
        return {};
    if (black_point_compensation) {
        return fail(
            "Windows ICM does not expose explicit black point compensation. Disable it in this "
            "Windows preset.");
    }
    if (!profile_id)
        return fail("Choose an ICC profile for application-managed color.");
    if (!driver_color_management_disabled) {
        return fail(
            "Confirm that driver color correction is disabled in the saved printer settings before "
            "using "
            "application-managed color.");
    }
    // A missing summary or color mode passes; only an explicit "monochrome" is refused.
    if (summary && summary->color_mode && *summary->color_mode == "monochrome") {
        return fail(
            "This preset is set to Black & White. Select Color in Printer settings before using an "
            "RGB output "
            "ICC profile.");
    }
    return {};
}

}  // namespace color
