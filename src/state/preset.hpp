/*
 * Defines the preset data that passes between the form, the saved state and the front end, with a
 * JSON mapping for each record. A form arrives as input, is validated and is merged into a stored
 * preset, which wraps the public preset and adds the id of its settings snapshot. Readiness flag,
 * snapshot id and summary belong together: validation of the saved state refuses a preset where
 * only some of them are set.
 */
#pragma once
// Preset records: the preset, the preset as stored with its driver-settings snapshot, the preset
// form of the front end, and the facts of a preset's driver settings.
#include <cstdint>
#include <optional>
#include <string>

#include "color/records/color_management.hpp"
#include "json/record.hpp"
#include "platform/result.hpp"

namespace state {

// A stored preset holds one exactly while its settings are ready; a change of printer drops it.
struct PrintSummary {
    std::string paper_name;
    double paper_width_mm = 0;
    double paper_height_mm = 0;
    std::string orientation;
    uint32_t copies = 0;
    std::string printer_name;
    std::optional<std::string> color_mode;
};

struct Preset {
    std::string id;
    std::string name;
    std::string printer_id;
    std::string printer_name;
    double scale_percent = 100;
    // Cleared when scale, offsets, PNG resolution or printer change and when driver settings are
    // applied, so it never outlives the geometry it was set with.
    bool calibration_crop = false;
    double offset_x_mm = 0;
    double offset_y_mm = 0;
    // Empty leaves the resolution to the file's metadata; a value must lie in 1 to 9600.
    std::optional<double> png_dpi;
    // In a stored preset this goes with having a snapshot id; in the front end's copy it also
    // means that the snapshot file was found.
    bool settings_ready = false;
    std::optional<PrintSummary> summary;
    color::ColorManagement color_management;
};

struct StoredPreset {
    Preset preset;
    // Names a .plist file under snapshots. The file itself may be gone, which validation does not
    // notice but public_view does.
    std::optional<std::string> snapshot_id;

    // Takes a snapshot id and its summary in one step, so the stored preset is never left with
    // only one of them.
    void apply_native_settings(std::string new_snapshot_id, PrintSummary new_summary);
};

struct PresetInput {
    // Empty asks for a new preset; a value must name an existing one.
    std::optional<std::string> id;
    std::string name;
    // The form carries the printer's id alone; the printer's name reaches upsert_preset as a
    // separate argument.
    std::string printer_id;
    double scale_percent = 100;
    double offset_x_mm = 0;
    double offset_y_mm = 0;
    std::optional<double> png_dpi;
    color::ColorManagement color_management;

    // The form's user-editable values, as a stored preset is checked too.
    static PresetInput of(const Preset& preset);
    // Reports the first rule broken, not all of them.
    Status validate() const;
};

}  // namespace state

// The quoted keys are the saved form: a member can be renamed freely, but a renamed key no longer
// matches existing state files.
template <>
struct json::Record<state::PrintSummary> {
    static constexpr std::string_view name = "PrintSummary";
    static auto fields() {
        using S = state::PrintSummary;
        return std::tuple{json::required("paperName", &S::paper_name),
                          json::required("paperWidthMm", &S::paper_width_mm),
                          json::required("paperHeightMm", &S::paper_height_mm),
                          json::required("orientation", &S::orientation),
                          json::required("copies", &S::copies),
                          json::required("printerName", &S::printer_name),
                          json::optional("colorMode", &S::color_mode)};
    }
};

template <>
struct json::Record<state::Preset> {
    static constexpr std::string_view name = "Preset";
    static auto fields() {
        using P = state::Preset;
        return std::tuple{
            json::required("id", &P::id),
            json::required("name", &P::name),
            json::required("printerId", &P::printer_id),
            json::required("printerName", &P::printer_name),
            json::required("scalePercent", &P::scale_percent),
            json::defaulted("calibrationCrop", &P::calibration_crop).omitted_when_false(),
            json::defaulted("offsetXMm", &P::offset_x_mm),
            json::defaulted("offsetYMm", &P::offset_y_mm),
            json::optional("pngDpi", &P::png_dpi),
            json::required("settingsReady", &P::settings_ready),
            json::optional("summary", &P::summary),
            json::defaulted("colorManagement", &P::color_management)};
    }
};

template <>
struct json::Record<state::StoredPreset> {
    static constexpr std::string_view name = "StoredPreset";
    static auto fields() {
        using S = state::StoredPreset;
        return std::tuple{json::required("preset", &S::preset),
                          json::optional("snapshotId", &S::snapshot_id)};
    }
};

template <>
struct json::Record<state::PresetInput> {
    static constexpr std::string_view name = "PresetInput";
    static auto fields() {
        using I = state::PresetInput;
        // The 100 for scalePercent repeats the member's initializer; change both together.
        return std::tuple{json::optional("id", &I::id),
                          json::required("name", &I::name),
                          json::required("printerId", &I::printer_id),
                          json::defaulted("scalePercent", &I::scale_percent, 100),
                          json::defaulted("offsetXMm", &I::offset_x_mm),
                          json::defaulted("offsetYMm", &I::offset_y_mm),
                          json::optional("pngDpi", &I::png_dpi),
                          json::defaulted("colorManagement", &I::color_management)};
    }
};
