/*
 * Exercises record_receipt on real temporary folders, from the exact bytes it writes to what is
 * left on disk when it fails. Successful receipts land in calibration-receipts under the job
 * identifier and are read back through the Receipt reader. The failure cases compare the error
 * text, and two of them also list the folder to show that nothing extra was left behind.
 */
#include "calibration/record_receipt.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using calibration_fixtures::office_draft;
using calibration_fixtures::trial_for;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Lists direct entries only, folders included, and throws if the folder does not exist. A set
// makes the comparison independent of the order in which the system lists them.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

const calibration::Trial sample_trial{calibration::Adjustment{98.5, -1.25, 2}, "sig", "abc"};

TEST(RecordReceipt, WritesCompactJsonUnderTheJobIdentifier) {
    TempFolder temp;
    const fs::path data_dir = temp / "not-yet" / "data";  // the folders appear with the receipt
    ASSERT_TRUE(
        calibration::record_receipt(data_dir, "caldraft-1", sample_trial, "job-1", true).ok());

    const fs::path receipts = data_dir / "calibration-receipts";
    EXPECT_EQ(names_in(receipts), std::set<std::string>{"job-1.json"});  // no temporary file left
    // The whole text is compared, so key order, the missing spaces, 2 written as 2.0 and the
    // explicit null are all part of the format.
    EXPECT_EQ(read_file(receipts / "job-1.json"),
              R"({"sourcePresetId":"caldraft-1","trial":{"adjustment":{"scalePercent":98.5,)"
              R"("offsetXmm":-1.25,"offsetYmm":2.0},"expectedPreset":"sig","artworkSha256":"abc"},)"
              R"("jobId":"job-1","clippingAccepted":true,"savedPresetId":null})");
}

TEST(RecordReceipt, ReadsBackAsTheReceiptOfTheTrialItCarried) {
    TempFolder temp;
    const state::StoredPreset draft = office_draft();
    const calibration::Trial trial = trial_for(draft);
    ASSERT_TRUE(calibration::record_receipt(temp.path(), "caldraft-1", trial, "job-2", false).ok());

    auto receipt = json::from_text<calibration::Receipt>(
        read_file(temp / "calibration-receipts" / "job-2.json"));
    ASSERT_TRUE(receipt.ok()) << receipt.error();
    EXPECT_EQ(receipt->source_preset_id, "caldraft-1");
    // Comparing the compact forms covers the adjustment, the signature and the digest at once.
    EXPECT_EQ(json::to_compact(receipt->trial), json::to_compact(trial));
    EXPECT_EQ(receipt->job_id, "job-2");
    EXPECT_FALSE(receipt->clipping_accepted);
    EXPECT_FALSE(receipt->saved_preset_id.has_value());
    EXPECT_TRUE(trial.apply(draft).ok());  // the kept trial still applies to its record
}

TEST(RecordReceipt, ReplacesAnEarlierReceiptOfTheSameJob) {
    TempFolder temp;
    const fs::path file = temp / "calibration-receipts" / "job-1.json";
    // The earlier receipt names a saved preset, so a null afterwards proves that the new receipt
    // replaced it and was not merged into it.
    write_file(file, R"({"jobId":"job-1","savedPresetId":"cal-job-1"})");
    ASSERT_TRUE(
        calibration::record_receipt(temp.path(), "caldraft-2", sample_trial, "job-1", false).ok());
    auto receipt = json::from_text<calibration::Receipt>(read_file(file));
    ASSERT_TRUE(receipt.ok()) << receipt.error();
    EXPECT_EQ(receipt->source_preset_id, "caldraft-2");
    EXPECT_FALSE(receipt->saved_preset_id.has_value());
}

TEST(RecordReceipt, RefusesAnInvalidJobIdentifierBeforeTouchingAnyFile) {
    // The last entry has 101 bytes, one more than an identifier may have.
    const std::vector<std::string> job_ids = {"",       "job.1", "../job-1",           "job/1",
                                              "job\\1", "job 1", std::string(101, 'j')};
    for (const std::string& job_id : job_ids) {
        SCOPED_TRACE(job_id);
        TempFolder temp;
        const fs::path data_dir = temp / "data";
        const Status recorded =
            calibration::record_receipt(data_dir, "caldraft-1", sample_trial, job_id, false);
        EXPECT_EQ(recorded ? "ok" : recorded.error(), "Invalid preset identifier.");
        // An empty parent shows that not even the data folder was created, so the identifier is
        // checked before any folder is made.
        EXPECT_TRUE(names_in(temp.path()).empty());
    }
}

TEST(RecordReceipt, AnswersTheSystemTextWhenTheFolderCannotBeMade) {
    TempFolder temp;
    // A folder cannot be created beneath a regular file; Linux reports this as ENOTDIR, error 20.
    write_file(temp / "data", "a file where the data folder should be");
    const Status recorded =
        calibration::record_receipt(temp / "data", "caldraft-1", sample_trial, "job-1", false);
    EXPECT_EQ(recorded ? "ok" : recorded.error(), "Not a directory (os error 20)");
}

TEST(RecordReceipt, PassesOnTheAtomicWriteFailureAndLeavesNoTemporaryFile) {
    TempFolder temp;
    const fs::path receipts = temp / "calibration-receipts";
    // A regular file cannot take the place of a directory, which Linux reports as EISDIR, error
    // 21. The receipts folder itself exists, so the failure comes from the write and carries its
    // "Could not save app data" prefix.
    fs::create_directories(receipts / "job-1.json");  // a folder holds the receipt's name
    const Status recorded =
        calibration::record_receipt(temp.path(), "caldraft-1", sample_trial, "job-1", false);
    EXPECT_EQ(recorded ? "ok" : recorded.error(),
              "Could not save app data: Is a directory (os error 21)");
    // The one name left is the blocking folder; a leftover temporary file would add a second.
    EXPECT_EQ(names_in(receipts), std::set<std::string>{"job-1.json"});
}

}  // namespace
