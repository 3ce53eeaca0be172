// What keeps a test sheet printed exactly as it was prepared: the adjustment's ranges, the source
// record's signature and the form of the template digest.
#include <cmath>

#include "assistant/preset_signature.hpp"
#include "calibration/records.hpp"

namespace calibration {
namespace {

constexpr double min_scale_percent = 10;
constexpr double max_scale_percent = 200;
constexpr double max_offset_mm = 50;
constexpr size_t digest_digits = 64;

bool scale_in_range(double scale) {
    return std::isfinite(scale) && scale >= min_scale_percent && scale <= max_scale_percent;
}

bool offset_in_range(double offset) {
    return std::isfinite(offset) && std::fabs(offset) <= max_offset_mm;
}

bool hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool digest_form(std::string_view text) {
    if (text.size() != digest_digits)
        return false;
    for (char c : text) {
        if (!hex_digit(c))
            return false;
    }
    return true;
}

}  // namespace

Result<state::StoredPreset> Adjustment::applied(const state::StoredPreset& preset) const {
    if (!scale_in_range(scale_percent))
        return fail("Scale must be between 10% and 200%.");
    if (!offset_in_range(offset_x_mm) || !offset_in_range(offset_y_mm))
        return fail("Offsets must be between -50 and 50 mm.");
    state::StoredPreset trial_version = preset;
    trial_version.preset.scale_percent = scale_percent;
    trial_version.preset.offset_x_mm = offset_x_mm;
    trial_version.preset.offset_y_mm = offset_y_mm;
    // A test sheet may be cut at the paper's edge: the engine takes this as paper clipping.
    trial_version.preset.calibration_crop = true;
    return trial_version;
}

Result<state::StoredPreset> Trial::apply(const state::StoredPreset& preset) const {
    if (assistant::preset_signature(preset) != expected_preset) {
        return fail(
            "The source preset changed. Close calibration and start again with its new settings.");
    }
    if (!digest_form(artwork_sha256))
        return fail("Prepare the template preview before printing.");
    return adjustment.applied(preset);
}

}  // namespace calibration
