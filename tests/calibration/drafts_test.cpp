// Draft presets on disk: what a new draft copies and remembers, when a printer change resets it,
// what discarding removes and what it leaves, and the preset a tested draft is cloned into.
#include "calibration/drafts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "assistant/preset_signature.hpp"
#include "calibration/digest.hpp"
#include "fixtures.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"
#include "support/folder_files.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using calibration_fixtures::office_draft;
using testing_support::files_below;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Three groups of hex digits after the prefix, for example "caldraft-1a-2-ff". It is used with
// regex_match, which has to match the whole id.
const std::regex draft_id_form("caldraft-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+");

// Each test gets its own fixture object and with it an empty temporary folder, so files never
// carry over from one test to another.
class Drafts : public testing::Test {
  protected:
    // A saved preset "preset-office" with a snapshot file, in state.json.
    void SetUp() override {
        saved = office_draft("preset-office");
        saved.preset.name = "Office";
        // Colour is left to the application with driver colour management off, so that the tests
        // can see whether a draft keeps that flag or loses it.
        saved.preset.color_management.mode = color::ColorMode::Application;
        saved.preset.color_management.driver_color_management_disabled = true;
        write_file(state::snapshot_path(data(), "snapshot-1"), "ticket bytes");
        state::SavedState state;
        state.presets.push_back(saved);
        // A fatal failure here keeps the test body from running on a half-made folder.
        ASSERT_TRUE(state::save_state(data(), state));
    }

    fs::path data() const { return folder.path(); }
    // Spelled out here instead of asked from the calibration code, so a change of the folder
    // layout makes these tests fail. The same holds for origin_file.
    fs::path draft_file(const std::string& id) const {
        return data() / "calibration-drafts" / (id + ".json");
    }
    fs::path origin_file(const std::string& id) const {
        return data() / "calibration-draft-origins" / (id + ".json");
    }

    TempFolder folder;
    state::StoredPreset saved;
    // The printer that the draft from office_draft already belongs to; refreshing with it counts
    // as no change.
    const native::Printer office{"windows:0123", "Office", "idle", {}};
};

TEST_F(Drafts, ASavedPresetGivesADraftWithItsOwnSnapshotAndAnOrigin) {
    const auto draft = calibration::create_draft(data(), saved);
    ASSERT_TRUE(draft) << draft.error();
    EXPECT_TRUE(std::regex_match(draft->preset.id, draft_id_form)) << draft->preset.id;
    EXPECT_FALSE(draft->preset.calibration_crop);
    EXPECT_TRUE(draft->preset.settings_ready);
    EXPECT_TRUE(draft->preset.color_management.driver_color_management_disabled);
    ASSERT_TRUE(draft->snapshot_id);
    // The draft gets a copy under a new id. Sharing "snapshot-1" would let a discarded draft take
    // the saved preset's settings with it.
    EXPECT_NE(*draft->snapshot_id, "snapshot-1");
    EXPECT_EQ(read_file(state::snapshot_path(data(), *draft->snapshot_id)), "ticket bytes");
    // The returned record and the file must agree byte for byte, as later calls may work from
    // either.
    EXPECT_EQ(read_file(draft_file(draft->preset.id)), json::to_compact(*draft));
    // Taken from the preset's own snapshot. The origin is compared as text, so the order of its
    // keys counts as well.
    const auto snapshot_sha = calibration::digest(state::snapshot_path(data(), "snapshot-1"));
    EXPECT_EQ(read_file(origin_file(draft->preset.id)),
              R"({"presetId":"preset-office","signature":")" + assistant::preset_signature(saved) +
                  R"(","snapshotSha256":")" + *snapshot_sha + R"("})");
}

TEST_F(Drafts, ASavedPresetChangedSinceItWasReadMakesNoDraft) {
    // Only the copy in memory changes, while state.json still holds the old scale. create_draft
    // has to notice the difference and refuse before it writes anything.
    state::StoredPreset edited = saved;
    edited.preset.scale_percent = 99;
    const auto before = files_below(data());
    const auto draft = calibration::create_draft(data(), edited);
    ASSERT_FALSE(draft);
    EXPECT_EQ(draft.error(), "The original preset changed. Restart calibration.");
    EXPECT_EQ(files_below(data()), before);
}

TEST_F(Drafts, OriginsFollowTheSourcesSnapshot) {
    struct Case {
        const char* name;
        bool in_saved_state;
        bool snapshot_id;
        bool snapshot_file;
        const char* origin_sha;  // nullptr: no origin file; "": null
    };
    // The rows share one folder, so each sets up the saved state and the snapshot file again and
    // does not rely on the row before.
    const Case cases[] = {
        {"not saved", false, true, true, nullptr},
        {"no snapshot", true, false, false, ""},
        {"snapshot file gone", true, true, false, "missing:snapshot-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state::StoredPreset source = saved;
        if (!c.in_saved_state)
            source.preset.id = "preset-unsaved";
        // A preset without a snapshot has no ready settings or summary either, so all three are
        // cleared to keep the record consistent.
        if (!c.snapshot_id) {
            source.snapshot_id.reset();
            source.preset.settings_ready = false;
            source.preset.summary.reset();
        }
        state::SavedState state;
        state.presets.push_back(source);
        ASSERT_TRUE(state::save_state(data(), state));
        if (c.snapshot_file)
            write_file(state::snapshot_path(data(), "snapshot-1"), "ticket bytes");
        else
            fs::remove(state::snapshot_path(data(), "snapshot-1"));
        // Replaces the state saved just above with an empty one, so the source is known only to
        // the caller.
        if (!c.in_saved_state) {
            ASSERT_TRUE(state::save_state(data(), state::SavedState{}));
        }

        const auto draft = calibration::create_draft(data(), source);
        ASSERT_TRUE(draft) << draft.error();
        // The draft is still made when the snapshot file is gone, but it loses everything that
        // depended on the file: snapshot id, ready flag, summary and the driver colour flag.
        if (c.snapshot_id && !c.snapshot_file) {
            EXPECT_FALSE(draft->snapshot_id);
            EXPECT_FALSE(draft->preset.settings_ready);
            EXPECT_FALSE(draft->preset.summary);
            EXPECT_FALSE(draft->preset.color_management.driver_color_management_disabled);
        }
        const fs::path origin = origin_file(draft->preset.id);
        // With no saved preset there is nothing to remember, so no origin is written.
        if (c.origin_sha == nullptr) {
            EXPECT_FALSE(fs::exists(origin));
            continue;
        }
        const auto read = json::from_text<calibration::DraftOrigin>(read_file(origin));
        ASSERT_TRUE(read) << read.error();
        // Looks at the text because the key has to be there with null; a value read back as empty
        // would not show whether the key was left out.
        if (*c.origin_sha == '\0') {
            EXPECT_NE(read_file(origin).find(R"("snapshotSha256":null)"), std::string::npos);
        } else {
            EXPECT_EQ(read->snapshot_sha256, std::optional<std::string>(c.origin_sha));
        }
    }
}

TEST_F(Drafts, TheSamePrinterKeepsTheDraftAndAnotherResetsIt) {
    const auto draft = calibration::create_draft(data(), saved);
    ASSERT_TRUE(draft) << draft.error();
    // Kept before the refresh, because the reset record no longer names its snapshot.
    const fs::path own_snapshot = state::snapshot_path(data(), *draft->snapshot_id);
    const auto before = files_below(data());
    const auto same = calibration::refresh_draft_printer(data(), *draft, office);
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ(json::to_compact(*same), json::to_compact(*draft));
    // For the same printer even the files stay as they were.
    EXPECT_EQ(files_below(data()), before);

    // A name that differs only in letter case is another queue.
    const native::Printer renamed{"windows:0123", "office", "idle", {}};
    // The id is unchanged and only the name differs, so this shows that the id alone does not
    // decide whether the printer is the same.
    const auto moved = calibration::refresh_draft_printer(data(), *draft, renamed);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(moved->preset.printer_name, "office");
    EXPECT_FALSE(moved->snapshot_id);
    EXPECT_FALSE(moved->preset.settings_ready);
    EXPECT_FALSE(moved->preset.summary);
    EXPECT_FALSE(moved->preset.color_management.driver_color_management_disabled);
    // A reset also removes the draft's snapshot file and rewrites the draft file, so disk and
    // returned record agree again.
    EXPECT_FALSE(fs::exists(own_snapshot));
    EXPECT_EQ(read_file(draft_file(draft->preset.id)), json::to_compact(*moved));
}

// Ready settings without a snapshot contradict each other, so the matching printer does not spare
// the draft. It was never written to disk before; the refresh creates its file.
TEST_F(Drafts, ReadySettingsWithoutASnapshotAreResetEvenOnTheSamePrinter) {
    state::StoredPreset draft = office_draft("caldraft-ready");
    draft.snapshot_id.reset();
    const auto refreshed = calibration::refresh_draft_printer(data(), draft, office);
    ASSERT_TRUE(refreshed) << refreshed.error();
    EXPECT_FALSE(refreshed->preset.settings_ready);
    EXPECT_TRUE(fs::exists(draft_file("caldraft-ready")));
}

TEST_F(Drafts, DiscardRemovesDraftSnapshotAndOrigin) {
    const auto draft = calibration::create_draft(data(), saved);
    ASSERT_TRUE(draft) << draft.error();
    // Read from the record before discarding, since afterwards no file names the snapshot any
    // more.
    const fs::path own_snapshot = state::snapshot_path(data(), *draft->snapshot_id);
    ASSERT_TRUE(calibration::discard_draft(data(), draft->preset.id));
    EXPECT_FALSE(fs::exists(draft_file(draft->preset.id)));
    EXPECT_FALSE(fs::exists(origin_file(draft->preset.id)));
    EXPECT_FALSE(fs::exists(own_snapshot));
    // The saved preset still needs its own snapshot, so it must outlive the draft.
    EXPECT_TRUE(fs::exists(state::snapshot_path(data(), "snapshot-1")));
}

TEST_F(Drafts, DiscardAnswersAndWhatItLeaves) {
    // An origin without its draft: discarding answers success because the draft is already gone,
    // and the origin file stays.
    write_file(origin_file("caldraft-gone"), "{}");
    // Cut off in the middle of the JSON, so the draft cannot be read; it is reported and kept.
    write_file(draft_file("caldraft-damaged"), "{\"preset\":");
    struct Case {
        const char* id;
        const char* answer;  // "" for success
    };
    // The last two ids never get as far as a file. One lacks the draft prefix, the other has it
    // but contains path characters.
    const Case cases[] = {
        {"caldraft-gone", ""},
        {"caldraft-damaged", "Could not read the calibration draft."},
        {"preset-office", "Choose a calibration draft."},
        {"caldraft-../x", "Invalid preset identifier."},
    };
    // Taken once for all rows, so the comparison after the loop covers the successful answer as
    // well as the refusals.
    const auto before = files_below(data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Status discarded = calibration::discard_draft(data(), c.id);
        EXPECT_EQ(discarded ? "" : discarded.error(), c.answer);
    }
    EXPECT_EQ(files_below(data()), before);
}

// Only a draft that is not there was discarded already: a draft folder that cannot be looked into
// is reported and nothing is deleted.
TEST_F(Drafts, DiscardOfADraftThatCannotBeLookedAtDeletesNothing) {
    // A plain file where the folder belongs makes the lookup fail with an error other than "not
    // found".
    write_file(data() / "calibration-drafts", "not a folder");
    write_file(origin_file("caldraft-1"), "{}");
    const auto before = files_below(data());
    const Status discarded = calibration::discard_draft(data(), "caldraft-1");
    ASSERT_FALSE(discarded);
    EXPECT_EQ(discarded.error(), "Not a directory (os error 20)");
    EXPECT_EQ(files_below(data()), before);
}

// Goes through the four outcomes: a digest, a "missing:" mark with the snapshot's id, an empty
// value for a preset without a snapshot, and an error for an id that is no plain name.
TEST_F(Drafts, FingerprintOfASnapshot) {
    const auto present = calibration::snapshot_fingerprint(data(), saved);
    ASSERT_TRUE(present) << present.error();
    // 64 hex digits are the 256 bits of a SHA-256.
    EXPECT_TRUE(std::regex_match(present->value_or(""), std::regex("[0-9a-f]{64}")));
    fs::remove(state::snapshot_path(data(), "snapshot-1"));
    EXPECT_EQ(calibration::snapshot_fingerprint(data(), saved)->value_or(""), "missing:snapshot-1");
    state::StoredPreset without = saved;
    without.snapshot_id.reset();
    EXPECT_FALSE(calibration::snapshot_fingerprint(data(), without)->has_value());
    // Has to be refused as an identifier, not reported as a missing file.
    without.snapshot_id = "../state";
    EXPECT_EQ(calibration::snapshot_fingerprint(data(), without).error(),
              "Invalid preset identifier.");
}

TEST_F(Drafts, CloneAppliesTheTrialWithATrimmedNameAndACopiedSnapshot) {
    const auto draft = calibration::create_draft(data(), saved);
    ASSERT_TRUE(draft) << draft.error();
    // The trial is made for this very draft; one made for another preset is refused as stale, as
    // the next test shows.
    const calibration::Trial trial = calibration_fixtures::trial_for(*draft);
    const auto clone = calibration::clone_record(data(), *draft, trial, "  Office tuned \t",
                                                 "cal-save-1", platform::system_file_system());
    ASSERT_TRUE(clone) << clone.error();
    EXPECT_TRUE(
        std::regex_match(clone->preset.id, std::regex("preset-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+")));
    // Blanks and the tab are trimmed at both ends, while the space inside the name stays.
    EXPECT_EQ(clone->preset.name, "Office tuned");
    // Scale and offsets come from the trial, and the crop flag is now set although the draft
    // started without it.
    EXPECT_EQ(clone->preset.scale_percent, 98.5);
    EXPECT_EQ(clone->preset.offset_x_mm, -1.25);
    EXPECT_EQ(clone->preset.offset_y_mm, 2);
    EXPECT_TRUE(clone->preset.calibration_crop);
    EXPECT_EQ(clone->snapshot_id, std::optional<std::string>("cal-save-1"));
    // The snapshot is copied under the id that the caller passed in, so the clone does not depend
    // on the draft's file.
    EXPECT_EQ(read_file(state::snapshot_path(data(), "cal-save-1")), "ticket bytes");
}

TEST_F(Drafts, CloneRefusalsWriteNothing) {
    const auto draft = calibration::create_draft(data(), saved);
    ASSERT_TRUE(draft) << draft.error();
    calibration::Trial out_of_range = calibration_fixtures::trial_for(*draft);
    // Just past the upper limit of 200, so a check that rounds to whole percents would let it
    // through.
    out_of_range.adjustment.scale_percent = 200.01;
    state::StoredPreset bare = *draft;
    bare.snapshot_id.reset();
    struct Case {
        const char* name;
        // A reference, so the draft and the bare copy have to outlive the table; the trial is held
        // by value.
        const state::StoredPreset& source;
        calibration::Trial trial;
        std::string preset_name;
        const char* error;
    };
    // Each row has one fault. The stale trial was made for the saved preset instead of the draft,
    // while the bare source gets a trial of its own, so only its missing snapshot is left to
    // refuse.
    const Case cases[] = {
        {"blank name", *draft, calibration_fixtures::trial_for(*draft), " \t ",
         "Enter a preset name between 1 and 100 characters."},
        {"scale out of range", *draft, out_of_range, "Tuned",
         "Scale must be between 10% and 200%."},
        {"stale trial", *draft, calibration_fixtures::trial_for(saved), "Tuned",
         "The source preset changed. Close calibration and start again with its new settings."},
        {"no snapshot", bare, calibration_fixtures::trial_for(bare), "Tuned",
         "Save printer settings before calibration."},
    };
    const auto before = files_below(data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clone = calibration::clone_record(data(), c.source, c.trial, c.preset_name,
                                                     "cal-save-1", platform::system_file_system());
        ASSERT_FALSE(clone);
        EXPECT_EQ(clone.error(), c.error);
    }
    // Compared after all the rows, so a snapshot copied before a refusal would show up here as an
    // extra file.
    EXPECT_EQ(files_below(data()), before);
}

}  // namespace
