// Saving a tested calibration from its receipt: as a copy or over the preset it started from, once
// per test print whatever is repeated, with every refusal before anything is written.
#include "calibration/save_tested.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "assistant/preset_signature.hpp"
#include "calibration/drafts.hpp"
#include "calibration/record_receipt.hpp"
#include "calibration/source_record.hpp"
#include "fixtures.hpp"
#include "platform/crypto_sha256.hpp"
#include "state/ids.hpp"
#include "support/file_system_double.hpp"
#include "support/folder_files.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using calibration_fixtures::office_draft;
using testing_support::files_below;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Expected when the receipt itself already names the preset that was saved. ACopyIsAppended...
// gets it by asking for an update after the copy has marked the receipt.
const std::string long_other =
    "This test was already saved using a different destination. Start a new calibration to save "
    "another result.";
// Expected when the receipt carries no mark and the earlier save is recognised from the saved
// state instead.
const std::string short_other = "This test was already saved using a different destination.";

// Whether a replace rewrites a receipt: the call that one test makes fail.
bool in_receipts_folder(const fs::path& path) {
    // Looks only at the direct parent folder, so the state file and the snapshots do not match and
    // their writes go through.
    return path.parent_path().filename() == "calibration-receipts";
}

// Each test gets a fresh data folder with two saved presets, a draft and one receipt. Tests go
// through save(), then reload the state or list the folder, so they judge what is on disk and not
// only the returned preset.
class SaveTested : public testing::Test {
  protected:
    // A saved preset, a draft made from it and the receipt of test print "job-1" of that draft.
    void SetUp() override {
        saved = office_draft("preset-office");
        saved.preset.name = "Office";
        write_file(state::snapshot_path(data(), "snapshot-1"), "office ticket");
        state::StoredPreset other = office_draft("preset-other");
        // The second preset has its own snapshot with different bytes, so a test can tell from the
        // content which ticket was copied.
        other.preset.name = "Other";
        other.snapshot_id = "snapshot-2";
        write_file(state::snapshot_path(data(), "snapshot-2"), "other ticket");
        state::SavedState state;
        state.presets = {saved, other};
        // The other preset starts out selected, so that a save which moves the selection is
        // visible.
        state.selected_preset_id = "preset-other";
        ASSERT_TRUE(state::save_state(data(), state));
        // The draft has to be made from the state as it stands here. An update later compares the
        // preset with what was recorded at this moment, and tests that change the preset rely on
        // that.
        auto made = calibration::create_draft(data(), saved);
        ASSERT_TRUE(made) << made.error();
        draft = *made;
        write_receipt(draft.preset.id, false);
    }

    void write_receipt(const std::string& source, bool clipping_accepted,
                       const std::string& job = "job-1") {
        // The state is read from disk, so a source can be a draft or a saved preset, such as
        // "preset-office" in RefusalsWriteNothing. The trial is prepared from the same record that
        // the receipt names. The assertions leave only this helper, not the calling test.
        state::SavedState state = *state::load_state(data());
        auto record = calibration::source_record(data(), state, source);
        ASSERT_TRUE(record) << record.error();
        ASSERT_TRUE(calibration::record_receipt(
            data(), source, calibration_fixtures::trial_for(*record), job, clipping_accepted));
    }

    // An empty update means a copy, and a given one names the preset to replace. The name is
    // passed with surrounding spaces, and the tests expect "Office tuned" back. Mind the order of
    // arguments: save_tested_to takes the clipping flag before the update.
    Result<state::Preset> save(const std::optional<std::string>& update = std::nullopt,
                               bool accept_clipping = false, const std::string& job = "job-1",
                               const calibration::SaveWriters& writers = {}) {
        return calibration::save_tested_to(data(), job, " Office tuned ", accept_clipping, update,
                                           writers);
    }

    fs::path data() const { return folder.path(); }
    fs::path receipt(const std::string& job = "job-1") const {
        return data() / "calibration-receipts" / (job + ".json");
    }
    // The snapshot identifier that a save of "job-1" uses, derived from the job alone. A copy and
    // an update of the same test therefore share it, which is how an earlier save can be
    // recognised whatever its destination was.
    std::string key() const { return "cal-save-" + platform::sha256_hex(std::string("job-1")); }

    TempFolder folder;
    state::StoredPreset saved;
    state::StoredPreset draft;
};

TEST_F(SaveTested, ACopyIsAppendedSelectedAndMarkedAndARepeatChangesNothing) {
    const auto first = save();
    ASSERT_TRUE(first) << first.error();
    // The identifier of a copy follows from the job: "job-1" gives "cal-job-1". A repeat therefore
    // leads to the same preset.
    EXPECT_EQ(first->id, "cal-job-1");
    EXPECT_EQ(first->name, "Office tuned");
    EXPECT_EQ(first->scale_percent, 98.5);
    EXPECT_EQ(first->offset_x_mm, -1.25);
    EXPECT_EQ(first->offset_y_mm, 2);
    // Applying a trial turns cropping on, but the saved preset takes it from the clipping of the
    // test, and this receipt was written without clipping.
    EXPECT_FALSE(first->calibration_crop);
    const state::SavedState state = *state::load_state(data());
    ASSERT_EQ(state.presets.size(), 3u);
    EXPECT_EQ(state.presets.back().preset.id, "cal-job-1");
    EXPECT_EQ(state.presets.back().snapshot_id, std::optional<std::string>(key()));
    EXPECT_EQ(state.selected_preset_id, std::optional<std::string>("cal-job-1"));
    // The ticket of the original preset is copied to a file of its own under the save key, not
    // shared with "snapshot-1".
    EXPECT_EQ(read_file(state::snapshot_path(data(), key())), "office ticket");
    // The search is textual, so it depends on the receipt being stored as compact JSON without a
    // space after the colon.
    EXPECT_NE(read_file(receipt()).find(R"("savedPresetId":"cal-job-1")"), std::string::npos);

    // Taken after the first save, so both the repeat and the refused update below are measured
    // against the finished result.
    const auto files = files_below(data());
    const auto again = save();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(json::to_compact(*again), json::to_compact(*first));
    EXPECT_EQ(files_below(data()), files);

    // The same test can go to no other destination.
    EXPECT_EQ(save("preset-office").error(), long_other);
    EXPECT_EQ(files_below(data()), files);
}

TEST_F(SaveTested, AnUpdateKeepsThePresetsPlaceAndItsFormerSnapshotFile) {
    const auto updated = save("preset-office");
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(updated->id, "preset-office");
    EXPECT_EQ(updated->name, "Office tuned");
    EXPECT_EQ(updated->scale_percent, 98.5);
    const state::SavedState state = *state::load_state(data());
    // Still two presets with the office one in front: the record is replaced where it stood, not
    // removed and appended.
    ASSERT_EQ(state.presets.size(), 2u);
    EXPECT_EQ(state.presets.front().preset.id, "preset-office");
    EXPECT_EQ(state.presets.front().snapshot_id, std::optional<std::string>(key()));
    EXPECT_EQ(state.selected_preset_id, std::optional<std::string>("preset-office"));
    // The preset now points at the new key, yet the file it used before stays on disk.
    EXPECT_TRUE(fs::exists(state::snapshot_path(data(), "snapshot-1")));
    EXPECT_NE(read_file(receipt()).find(R"("savedPresetId":"preset-office")"), std::string::npos);
}

TEST_F(SaveTested, AnUnmarkedReceiptIsFoundAgainThroughTheSaveKey) {
    calibration::SaveWriters failing_receipt;
    // Only replacing a file in the receipts folder fails. The snapshot and the state are written
    // normally, which leaves a finished save whose receipt was not marked. The double must outlive
    // the save, because the writers hold just a pointer to it.
    testing_support::FileSystemDouble files(
        {.call = testing_support::FileCall::Replace, .on_path = in_receipts_folder});
    failing_receipt.files = &files;
    const std::string receipt_before = read_file(receipt());
    const auto updated = save("preset-office", false, "job-1", failing_receipt);
    // The save counts as successful although marking the receipt failed, since the preset is
    // already in the saved state by then.
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(read_file(receipt()), receipt_before);

    const auto files_after = files_below(data());
    // This call has working writers again but finds an unmarked receipt. It must recognise the
    // preset whose snapshot identifier is the save key and return it, not save a second time.
    const auto again = save("preset-office");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(json::to_compact(*again), json::to_compact(*updated));
    // A copy is refused as well, because the same key already belongs to "preset-office". The
    // shorter text shows that the state, not the receipt, gave the answer.
    EXPECT_EQ(save().error(), short_other);
    EXPECT_EQ(files_below(data()), files_after);
}

TEST_F(SaveTested, AFailedStateSaveRemovesTheNewSnapshotAndKeepsTheReceipt) {
    calibration::SaveWriters failing_state;
    // Stands in for the state writer and fails without touching the disk. The new snapshot is
    // written before the state, so it is the file that has to be cleaned up.
    failing_state.save_state = [](const fs::path&, const state::SavedState&) -> Status {
        return fail("Could not save app data: Input/output error (os error 5)");
    };
    const auto before = files_below(data());
    const auto saved_copy = save(std::nullopt, false, "job-1", failing_state);
    ASSERT_FALSE(saved_copy);
    EXPECT_EQ(saved_copy.error(), "Could not save app data: Input/output error (os error 5)");
    // An equal listing means that no snapshot without a preset is left behind.
    EXPECT_EQ(files_below(data()), before);
    // The receipt still allows the whole save.
    ASSERT_TRUE(save());
}

TEST_F(SaveTested, ClippingOfTheTestMustBeAcceptedForTheFuture) {
    // Three combinations follow. Clipped and not accepted is refused, clipped and accepted gives a
    // cropped preset, and accepted without clipping in the test gives an uncropped one.
    write_receipt(draft.preset.id, true, "job-2");
    const auto before = files_below(data());
    EXPECT_EQ(save(std::nullopt, false, "job-2").error(),
              "Confirm that the tested crop is accepted for future automatic printing with this "
              "template and paper.");
    EXPECT_EQ(files_below(data()), before);
    const auto accepted = save(std::nullopt, true, "job-2");
    ASSERT_TRUE(accepted) << accepted.error();
    EXPECT_TRUE(accepted->calibration_crop);
    // Future clipping without clipping in the test leaves the preset uncropped.
    const auto unclipped = save(std::nullopt, true, "job-1");
    ASSERT_TRUE(unclipped) << unclipped.error();
    EXPECT_FALSE(unclipped->calibration_crop);
}

// Each refusal, in the order of the checks, and nothing written by any of them.
TEST_F(SaveTested, RefusalsWriteNothing) {
    // Cut off in the middle of the JSON, so it cannot be parsed at all.
    write_file(receipt("job-damaged"), R"({"sourcePresetId":"x","trial":)");
    // An intact receipt of "job-1" under the file name of another job. It can be read, but it must
    // be refused because it belongs to a different test print.
    write_file(receipt("job-foreign"), read_file(receipt()));
    // Made straight from a saved preset without a draft in between. An update from it is refused,
    // while the last line of this test saves it as a copy.
    write_receipt("preset-office", false, "job-saved-preset");
    {
        state::SavedState state = *state::load_state(data());
        state::StoredPreset wild = *calibration::source_record(data(), state, draft.preset.id);
        calibration::Trial trial = calibration_fixtures::trial_for(wild);
        // Just past the limit of 50 mm. Recording the receipt accepts the value, so it is the save
        // that has to check the range.
        trial.adjustment.offset_x_mm = 50.5;
        ASSERT_TRUE(calibration::record_receipt(data(), draft.preset.id, trial, "job-wild", false));
    }
    struct Case {
        const char* job;
        std::optional<std::string> update;
        std::string error;
    };
    // An empty string as update is a given but invalid identifier and must not be taken for a
    // copy. "preset-other" exists and "preset-gone" does not, yet both get the same text, since
    // only the preset behind the draft may be updated.
    const Case cases[] = {
        {"job/1", std::nullopt, "Invalid preset identifier."},
        {"job-none", std::nullopt,
         "A confirmed test submission is required. Check your test sheet before saving."},
        {"job-damaged", std::nullopt, "The calibration receipt could not be read."},
        {"job-foreign", std::nullopt, "Invalid calibration receipt."},
        {"job-1", std::string(), "Invalid preset identifier."},
        {"job-1", std::string("preset-other"),
         "Calibration can update only the preset it started from."},
        {"job-1", std::string("preset-gone"),
         "Calibration can update only the preset it started from."},
        {"job-saved-preset", std::string("preset-office"), "Choose a calibration draft."},
        {"job-wild", std::nullopt, "Offsets must be between -50 and 50 mm."},
    };
    // Taken after the prepared receipts are in place, so they do not count as changes.
    const auto before = files_below(data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        const auto result = calibration::save_tested_to(data(), c.job, "Tuned", false, c.update);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(files_below(data()), before);
    }
    // A test of a saved preset can still be saved as a copy.
    EXPECT_TRUE(calibration::save_tested_to(data(), "job-saved-preset", "Copy", false, {}));
}

TEST_F(SaveTested, AnUpdateOfAPresetChangedSinceTheDraftIsRefusedButACopyIsNot) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the folder to change as their argument.
        void (*change)(const fs::path& data);
        const char* error;
    };
    const Case cases[] = {
        {"preset edited",
         [](const fs::path& data) {
             state::SavedState state = *state::load_state(data);
             // SetUp stores the office preset first, so the front one is the preset the draft came
             // from.
             state.presets.front().preset.offset_x_mm = 7;
             ASSERT_TRUE(state::save_state(data, state));
         },
         "The original preset changed. Restart calibration or save a copy."},
        {"settings file changed",
         [](const fs::path& data) {
             // The preset record stays the same and only the bytes of its ticket change. An update
             // must therefore compare the content of the file, not just its identifier.
             write_file(state::snapshot_path(data, "snapshot-1"), "other bytes");
         },
         "The original printer settings changed. Restart calibration."},
        {"origin gone",
         [](const fs::path& data) { fs::remove_all(data / "calibration-draft-origins"); },
         "The original preset could not be verified. Restart calibration or save a copy."},
        {"origin damaged",
         [](const fs::path& data) {
             // Valid JSON but not an object: the origin file is there and can be parsed, yet does
             // not hold an origin. This gets a different text from a missing file.
             for (const auto& entry : fs::directory_iterator(data / "calibration-draft-origins"))
                 write_file(entry.path(), "[1]");
         },
         "The calibration origin could not be verified. Restart calibration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy of the folder, so one damage does not carry over into the
        // next case.
        TempFolder copy;
        fs::copy(data(), copy.path(), fs::copy_options::recursive);
        c.change(copy.path());
        const auto before = files_below(copy.path());
        const auto update = calibration::save_tested_to(copy.path(), "job-1", "Tuned", false,
                                                        std::string("preset-office"));
        ASSERT_FALSE(update);
        EXPECT_EQ(update.error(), c.error);
        EXPECT_EQ(files_below(copy.path()), before);
        // The copy is made in the same changed folder after the refusal. This shows that a refused
        // update does not use up the test, and that a copy does not depend on the origin.
        EXPECT_TRUE(calibration::save_tested_to(copy.path(), "job-1", "Tuned", false, {}));
    }
}

TEST_F(SaveTested, ASavedPresetDeletedSinceIsNoLongerThere) {
    ASSERT_TRUE(save());
    state::SavedState state = *state::load_state(data());
    // The copy was appended, so the last preset is the one just saved. The selection pointed at it
    // and is cleared along with it.
    state.presets.pop_back();
    state.selected_preset_id.reset();
    ASSERT_TRUE(state::save_state(data(), state));
    // The receipt still names "cal-job-1", so a repeat reports the missing preset and does not
    // create it anew.
    EXPECT_EQ(save().error(), "That preset no longer exists. Choose or create a preset.");
}

}  // namespace
