/*
 * Builds matching test data in two steps: office_draft makes the stored preset, and trial_for
 * signs whichever preset it is handed. Change a draft before calling trial_for, because the
 * signature is computed during that call and kept in the trial.
 */
#pragma once
// A settings-ready stored preset and a trial prepared against it, shared by the calibration tests.
#include <string>

#include "assistant/preset_signature.hpp"
#include "calibration/records.hpp"
#include "state/preset.hpp"

namespace calibration_fixtures {

inline const std::string template_sha256 =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The default identifier carries the "caldraft-" prefix that draft paths insist on; pass another
// id to get an otherwise equal record.
inline state::StoredPreset office_draft(std::string id = "caldraft-1") {
    state::StoredPreset stored;
    stored.preset.id = std::move(id);
    stored.preset.name = "Office calibration";
    stored.preset.printer_id = "windows:0123";
    stored.preset.printer_name = "Office";
    stored.preset.scale_percent = 50;
    stored.preset.offset_x_mm = 3;
    stored.preset.offset_y_mm = -4;
    stored.preset.settings_ready = true;
    stored.preset.summary =
        state::PrintSummary{"A4", 210, 297, "portrait", 1, "Office", std::string("color")};
    stored.snapshot_id = "snapshot-1";
    return stored;
}

inline calibration::Trial trial_for(const state::StoredPreset& preset) {
    return calibration::Trial{calibration::Adjustment{98.5, -1.25, 2},
                              assistant::preset_signature(preset), template_sha256};
}

}  // namespace calibration_fixtures
