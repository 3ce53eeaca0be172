/*
 * Takes SavedState through saving and editing presets, applying native settings, looking up
 * presets, recording jobs and building the public view. Several tests start from ready_state(),
 * whose preset has a snapshot, a summary and both flags set, so that whatever an operation drops
 * becomes visible. Where nothing may change, the state's compact JSON is compared before and
 * after, which covers all the fields written there at once.
 */
#include <gtest/gtest.h>

#include "state/ids.hpp"
#include "state/saved_state.hpp"
#include "support/temp_folder.hpp"

namespace {

// Without an id the form asks for a new preset; with one it edits the preset of that id, which
// must exist.
state::PresetInput form(std::optional<std::string> id, std::string name, std::string printer_id) {
    state::PresetInput input;
    input.id = std::move(id);
    input.name = std::move(name);
    input.printer_id = std::move(printer_id);
    return input;
}

// Filled by position: paper name, width and height in millimetres, orientation, copies, printer
// name, colour mode. Reordering the fields of PrintSummary would break this.
state::PrintSummary a4() {
    return {"A4", 210, 297, "portrait", 1, "Office", "color"};
}

// A state with one ready, calibrated preset "p1" on printer win-1 "Office".
state::SavedState ready_state() {
    state::SavedState saved;
    auto created = saved.upsert_preset(form(std::nullopt, "Photo", "win-1"), "Office");
    EXPECT_TRUE(created.ok());
    state::StoredPreset& stored = saved.presets.front();
    // Has to run before the two flags are set, because applying native settings clears both.
    stored.apply_native_settings("snap-1", a4());
    stored.preset.calibration_crop = true;
    stored.preset.color_management.driver_color_management_disabled = true;
    return saved;
}

// The form carries the preset's id and present values, so saving it is an edit in which only the
// case's own change differs.
state::PresetInput edit_of(const state::Preset& preset) {
    return state::PresetInput::of(preset);
}

TEST(UpsertPreset, NewPresetIsAppendedSelectedAndNotReady) {
    state::SavedState saved;
    // The spaces around the name are there to be trimmed: "A" is what gets stored.
    auto preset = saved.upsert_preset(form(std::nullopt, "  A  ", "win-1"), "Office");
    ASSERT_TRUE(preset.ok()) << preset.error();
    EXPECT_TRUE(preset->id.starts_with("preset-"));
    EXPECT_TRUE(state::valid_id(preset->id));
    EXPECT_EQ(preset->name, "A");
    EXPECT_EQ(preset->printer_name, "Office");
    EXPECT_FALSE(preset->settings_ready);
    EXPECT_EQ(saved.selected_preset_id, preset->id);
    ASSERT_EQ(saved.presets.size(), 1u);
    // A new preset has no snapshot until native settings are applied, which is also why it is not
    // ready.
    EXPECT_FALSE(saved.presets[0].snapshot_id.has_value());
    auto second = saved.upsert_preset(form(std::nullopt, "B", "win-2"), "Other");
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(saved.presets[1].preset.id, second->id);
}

struct EditCase {
    const char* what;
    // The printer name is a separate parameter because upsert_preset takes it next to the form,
    // not as a field of it.
    std::function<void(state::PresetInput&, std::string& printer_name)> edit;
    // Also stands for the summary and settings_ready: the three are kept or dropped together.
    bool keeps_snapshot;
    // Lost on a change of scale, offset, resolution or printer; a new name alone keeps it.
    bool keeps_calibration_crop;
    // Lost only when the printer changes.
    bool keeps_driver_flag;
};

TEST(UpsertPreset, WhatAnEditKeeps) {
    // A printer counts as changed when either its id or its name differs. "Office (copy)" under
    // the same id win-1 therefore drops the snapshot and both flags, just as win-2 does.
    const EditCase cases[] = {
        {"new name only", [](auto& f, auto&) { f.name = "Renamed"; }, true, true, true},
        {"new scale", [](auto& f, auto&) { f.scale_percent = 99; }, true, false, true},
        {"new offset", [](auto& f, auto&) { f.offset_y_mm = 1; }, true, false, true},
        {"dpi set", [](auto& f, auto&) { f.png_dpi = 300; }, true, false, true},
        {"other printer", [](auto& f, auto&) { f.printer_id = "win-2"; }, false, false, false},
        {"same id, new printer name", [](auto&, auto& name) { name = "Office (copy)"; }, false,
         false, false},
    };
    for (const EditCase& c : cases) {
        state::SavedState saved = ready_state();
        state::PresetInput input = edit_of(saved.presets[0].preset);
        std::string printer_name = "Office";
        c.edit(input, printer_name);
        auto preset = saved.upsert_preset(input, printer_name);
        ASSERT_TRUE(preset.ok()) << c.what << ": " << preset.error();
        const state::StoredPreset& stored = saved.presets[0];
        EXPECT_EQ(stored.snapshot_id.has_value(), c.keeps_snapshot) << c.what;
        EXPECT_EQ(stored.preset.summary.has_value(), c.keeps_snapshot) << c.what;
        EXPECT_EQ(stored.preset.settings_ready, c.keeps_snapshot) << c.what;
        EXPECT_EQ(preset->settings_ready, c.keeps_snapshot) << c.what;
        EXPECT_EQ(stored.preset.calibration_crop, c.keeps_calibration_crop) << c.what;
        EXPECT_EQ(stored.preset.color_management.driver_color_management_disabled,
                  c.keeps_driver_flag)
            << c.what;
        // Whatever was dropped, the state left behind must still pass its own validation.
        EXPECT_TRUE(saved.validate().ok()) << c.what;
    }
}

TEST(UpsertPreset, RefusalsLeaveTheStateAsItWas) {
    struct Refusal {
        state::PresetInput input;
        const char* error;
    };
    // "p-unknown" is well formed but matches no preset, whereas "../x" already fails the check of
    // its form and gets the other message.
    const Refusal refusals[] = {
        {form("p-unknown", "A", "win-1"), "That preset no longer exists."},
        {form(std::nullopt, "", "win-1"), "Enter a preset name between 1 and 100 characters."},
        {form("../x", "A", "win-1"), "Invalid preset identifier."},
    };
    for (const Refusal& r : refusals) {
        state::SavedState saved = ready_state();
        // ready_state() leaves its preset selected. Clearing that first makes it show in the
        // comparison if a refused save still selects something.
        saved.selected_preset_id.reset();
        const std::string before = json::to_compact(saved);
        auto result = saved.upsert_preset(r.input, "Office");
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), r.error);
        EXPECT_EQ(json::to_compact(saved), before);
    }
}

TEST(ApplyNativeSettings, MakesThePresetReadyAndClearsCalibrationAndDriverFlag) {
    state::SavedState saved = ready_state();
    state::StoredPreset& stored = saved.presets[0];
    stored.apply_native_settings("snap-2",
                                 {"Letter", 215.9, 279.4, "landscape", 2, "Office", std::nullopt});
    // The new snapshot replaces "snap-1" from ready_state().
    EXPECT_EQ(stored.snapshot_id, "snap-2");
    EXPECT_EQ(stored.preset.summary->paper_name, "Letter");
    EXPECT_TRUE(stored.preset.settings_ready);
    // Both flags were true beforehand, so false here means they were really cleared.
    EXPECT_FALSE(stored.preset.calibration_crop);
    EXPECT_FALSE(stored.preset.color_management.driver_color_management_disabled);
}

TEST(FindPreset, ChecksTheIdentifierBeforeSearching) {
    state::SavedState saved = ready_state();
    const std::string id = saved.presets[0].preset.id;
    auto found = saved.preset(id);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ((*found)->preset.id, id);
    // One letter over the limit of 100. The message about the identifier, not the one about a
    // missing preset, shows that its form is checked first.
    auto bad = saved.preset(std::string(101, 'a'));
    EXPECT_EQ(bad.error(), "Invalid preset identifier.");
    auto missing = saved.preset("preset-none");
    EXPECT_EQ(missing.error(), "That preset no longer exists. Choose or create a preset.");
}

// Only the id varies, since the tests tell jobs apart by it.
state::Job job(std::string id) {
    state::Job j;
    j.id = std::move(id);
    j.file_name = "a.pdf";
    j.preset_name = "Photo";
    j.status = "submitted";
    j.message = "Sent.";
    return j;
}

TEST(RecordJob, NewestFirstAndAtMostAHundred) {
    state::SavedState saved;
    saved.record_job(job("first"));
    ASSERT_EQ(saved.jobs.size(), 1u);
    // 1 + 99 makes exactly 100, so "first" is still there, at the end of the list.
    for (int i = 0; i < 99; ++i)
        saved.record_job(job("job-" + std::to_string(i)));
    ASSERT_EQ(saved.jobs.size(), 100u);
    EXPECT_EQ(saved.jobs.back().id, "first");
    // The 101st job pushes out the oldest, "first", and "job-0" becomes the last.
    saved.record_job(job("newest"));
    ASSERT_EQ(saved.jobs.size(), 100u);
    EXPECT_EQ(saved.jobs.front().id, "newest");
    EXPECT_EQ(saved.jobs.back().id, "job-0");
}

TEST(PublicView, ReadyOnlyWhenTheSnapshotFileExists) {
    testing_support::TempFolder temp;
    state::SavedState saved = ready_state();
    auto second = saved.upsert_preset(form(std::nullopt, "B", "win-2"), "Other");
    ASSERT_TRUE(second.ok());
    saved.presets[1].apply_native_settings("snap-2", a4());
    // Only "snap-2" gets a real file, so of two presets that are both ready in the stored state
    // just the second may stay ready in the view.
    testing_support::write_file(state::snapshot_path(temp.path(), "snap-2"), "{}");
    std::filesystem::create_directories(
        state::snapshot_path(temp.path(), "snap-1"));  // a folder is no ticket
    saved.record_job(job("j1"));

    const std::string before = json::to_compact(saved);
    state::AppState view = saved.public_view(temp.path());
    // The view hides the first preset's readiness in its own data; the saved state keeps it.
    EXPECT_EQ(json::to_compact(saved), before);
    ASSERT_EQ(view.presets.size(), 2u);
    EXPECT_FALSE(view.presets[0].settings_ready);
    EXPECT_FALSE(view.presets[0].summary.has_value());
    EXPECT_TRUE(view.presets[1].settings_ready);
    EXPECT_TRUE(view.presets[1].summary.has_value());
    EXPECT_EQ(view.selected_preset_id, second->id);
    ASSERT_EQ(view.jobs.size(), 1u);
    // rfind limited to position 0 tests for a prefix: "presets" is the first key of the view and
    // "id" the first of a preset.
    EXPECT_EQ(json::to_compact(view).rfind("{\"presets\":[{\"id\":", 0), 0u);
}

}  // namespace
