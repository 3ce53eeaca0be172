/*
 * Changes the state in memory and derives the front end's view of it; nothing here writes the
 * settings file, so a change lasts only once save_state has run. An edit first compares the form
 * with the stored preset, then withdraws what the change makes stale, and only then copies the new
 * values. The view looks on the disk for snapshot files but leaves the stored records as they are.
 */
#include <sys/stat.h>

#include "platform/unicode_text.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace state {
namespace {

// Exact comparison on purpose: NaN counts as a change.
bool same_number(double a, double b) {
    return a == b;
}

bool same_optional_number(const std::optional<double>& a, const std::optional<double>& b) {
    // Two empty values are equal; an empty one and a number are not.
    if (a.has_value() != b.has_value())
        return false;
    return !a || same_number(*a, *b);
}

bool geometry_changed(const Preset& stored, const PresetInput& input) {
    return !same_number(stored.scale_percent, input.scale_percent) ||
           !same_number(stored.offset_x_mm, input.offset_x_mm) ||
           !same_number(stored.offset_y_mm, input.offset_y_mm) ||
           !same_optional_number(stored.png_dpi, input.png_dpi);
}

// A directory, or a path that stat cannot reach, counts as missing.
bool snapshot_file_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

StoredPreset new_stored_preset(std::string id, const PresetInput& input,
                               const std::string& printer_name) {
    StoredPreset stored;
    stored.preset.id = std::move(id);
    // With the printer filled in here, the comparison in upsert_preset sees no printer change for
    // a new preset; name and geometry are left for it to copy.
    stored.preset.printer_id = input.printer_id;
    stored.preset.printer_name = printer_name;
    return stored;
}

}  // namespace

Result<Preset> SavedState::upsert_preset(PresetInput input, std::string printer_name) {
    TRY(input.validate());
    StoredPreset* target = nullptr;
    if (input.id) {
        for (StoredPreset& stored : presets) {
            if (stored.preset.id == *input.id) {
                target = &stored;
                break;
            }
        }
        if (!target)
            return fail("That preset no longer exists.");
    } else {
        std::string id = unique_id("preset");
        for (StoredPreset& stored : presets) {
            if (stored.preset.id == id)
                target = &stored;
        }
        // From here on target points into the vector, so nothing may add to presets before the
        // return.
        if (!target)
            target = &presets.emplace_back(new_stored_preset(id, input, printer_name));
    }

    Preset& preset = target->preset;
    // Compared before the assignments below, which would make old and new equal. Going from 100%
    // to 95% drops the calibration crop; a mere rename keeps it.
    if (geometry_changed(preset, input))
        preset.calibration_crop = false;
    bool printer_changed =
        preset.printer_id != input.printer_id || preset.printer_name != printer_name;
    if (printer_changed) {
        preset.calibration_crop = false;
        // The snapshot was made for the former printer. Id, flag and summary are cleared together,
        // or validate_presets would refuse the state on the next save.
        target->snapshot_id.reset();
        preset.settings_ready = false;
        preset.summary.reset();
    }
    preset.name = std::string(platform::trim_white_space(input.name));
    preset.printer_id = std::move(input.printer_id);
    preset.printer_name = std::move(printer_name);
    preset.scale_percent = input.scale_percent;
    preset.offset_x_mm = input.offset_x_mm;
    preset.offset_y_mm = input.offset_y_mm;
    preset.png_dpi = input.png_dpi;
    preset.color_management = std::move(input.color_management);
    // The driver flag from the form is kept only with an unchanged printer and ready settings;
    // otherwise true is stored as false.
    if (printer_changed || !preset.settings_ready)
        preset.color_management.driver_color_management_disabled = false;
    selected_preset_id = preset.id;
    return preset;
}

void StoredPreset::apply_native_settings(std::string new_snapshot_id, PrintSummary new_summary) {
    snapshot_id = std::move(new_snapshot_id);
    preset.summary = std::move(new_summary);
    preset.settings_ready = true;
    // New driver settings void what was noted under the old ones, so the crop and the driver flag
    // start again at false.
    preset.calibration_crop = false;
    preset.color_management.driver_color_management_disabled = false;
}

Result<StoredPreset*> SavedState::preset(std::string_view id) {
    if (!valid_id(id))
        return fail("Invalid preset identifier.");
    for (StoredPreset& stored : presets) {
        if (stored.preset.id == id)
            return &stored;
    }
    return fail("That preset no longer exists. Choose or create a preset.");
}

void SavedState::record_job(Job job) {
    // Newest first: a 101st job goes to the front and the resize drops the oldest from the back.
    jobs.insert(jobs.begin(), std::move(job));
    if (jobs.size() > kMaxJobs)
        jobs.resize(kMaxJobs);
}

AppState SavedState::public_view(const std::filesystem::path& data_dir) const {
    AppState view;
    view.presets.reserve(presets.size());
    for (const StoredPreset& stored : presets) {
        Preset preset = stored.preset;
        // The id is tested before it is dereferenced. A preset whose snapshot file has vanished is
        // shown as not ready and without a summary.
        preset.settings_ready = stored.preset.settings_ready && stored.snapshot_id &&
                                snapshot_file_exists(snapshot_path(data_dir, *stored.snapshot_id));
        if (!preset.settings_ready)
            preset.summary.reset();
        view.presets.push_back(std::move(preset));
    }
    view.selected_preset_id = selected_preset_id;
    view.jobs = jobs;
    return view;
}

}  // namespace state
