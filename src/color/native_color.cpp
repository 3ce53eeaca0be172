/*
 * Builds the color record for a print request from a preset. native_color checks the identifier
 * and returns at once for printer-managed color; otherwise application_color checks the output
 * rules, verifies the profile and adds its path. The strict flag decides whether a failure in that
 * second part reaches the caller.
 */
#include "color/native_color.hpp"

#include "color/profile_store.hpp"

namespace color {
namespace {

// The values are matched to the fields of NativeColorManagement by position, so their order must
// follow its declaration.
NativeColorManagement with_path(const ColorManagement& settings, std::optional<std::string> path) {
    return {settings.mode,
            settings.profile_id,
            settings.rendering_intent,
            settings.black_point_compensation,
            settings.driver_color_management_disabled,
            std::move(path)};
}

Result<NativeColorManagement> application_color(const std::filesystem::path& data_dir,
                                                const state::Preset& preset) {
    const ColorManagement& settings = preset.color_management;
    TRY(settings.validate_output(preset.summary));
    // Dereferencing profile_id relies on two earlier steps: native_color has already handled
    // printer mode, and validate_output refuses a missing profile in other modes.
    VerifiedProfile verified = TRY(verified_profile(data_dir, *settings.profile_id));
    if (!verified.profile.usable_for_printing) {
        // The profile's own reason is preferred, and the general sentence serves when it gives
        // none.
        return fail(verified.profile.incompatibility_reason.value_or(
            "This ICC profile cannot be used by the current print conversion path."));
    }
    return with_path(settings, verified.path.string());
}

}  // namespace

Status ColorManagement::validate_output(const std::optional<state::PrintSummary>& summary) const {
    TRY(validate());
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
    if (summary && summary->color_mode && *summary->color_mode == "monochrome") {
        return fail(
            "This preset is set to Black & White. Select Color in Printer settings before using an "
            "RGB output "
            "ICC profile.");
    }
    return {};
}

Result<NativeColorManagement> native_color(const std::filesystem::path& data_dir,
                                           const state::Preset& preset, bool strict) {
    const ColorManagement& settings = preset.color_management;
    // This comes before the test of the mode, so a malformed identifier is an error even for
    // printer-managed color and even when strict is false.
    TRY(settings.validate());
    if (settings.mode == ColorMode::Printer)
        return with_path(settings, std::nullopt);
    auto converted = application_color(data_dir, preset);
    if (converted || strict)
        return converted;
    // The fallback carries over none of the preset's choices. With application-managed color and
    // no profile, a strict call returns the error, while any other call returns this default
    // record.
    return NativeColorManagement{};
}

}  // namespace color
