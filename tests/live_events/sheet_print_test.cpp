// The journal side of printing one prepared sheet: the attempt under the preparation's id, the
// sheet's item taking the outcome, and both saves failing through the file calls, after which
// nothing can print the sheet again unseen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "live_events/sheet_print.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_system_double.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using live_events::Journal;
using testing_support::file_call_name;
using testing_support::FileCall;
using testing_support::FileSystemDouble;

// These tests print no file, so the digest of a short sample text does. It reaches the functions
// through the preparation, and they compare and store it.
const std::string digest = platform::sha256_hex(std::string_view("%PDF-1.7 sheet"));
// The item says "manually reprinting" where the attempt says "deliberately reprinting". The two
// texts are kept apart so that a test notices when one record gets the other's message.
const std::string interrupted_item =
    "Submission interrupted. Check the system print queue before manually reprinting; no "
    "automatic retry.";
const std::string interrupted_attempt =
    "Submission interrupted. Check the system print queue before deliberately reprinting; no "
    "automatic retry.";
// The text a failed save gives with the file system double, whichever of its steps failed.
// Failures after the submission append the next constant, which therefore starts with a space.
const std::string save_failed = "Could not save app data: Input/output error (os error 5)";
const std::string may_have_been_sent =
    " The sheet may have been sent to the printer; check the system print queue before printing "
    "it again.";

// Only the name varies, so that a test can tell from the stored name which preset a record was
// made with.
state::StoredPreset preset(std::string name) {
    state::StoredPreset stored;
    stored.preset.id = "desk";
    stored.preset.name = std::move(name);
    stored.preset.printer_id = "win-desk";
    stored.preset.printer_name = "desk-queue";
    return stored;
}

// A preparation as it stands just before printing. Its own preset is "Front desk", while the
// functions under test are also handed a preset separately; passing another name there shows which
// of the two gets recorded.
live_events::SheetPreparation preparation() {
    live_events::SheetPreparation prepared;
    prepared.account = 7;
    prepared.preset = preset("Front desk");
    prepared.id = "sheet-print-1-2-3";
    prepared.event_id = "ev-1";
    prepared.sheet = {"42", "sheet-42.pdf", "", 0, 1, "2026-01-02T03:04:05Z", true};
    prepared.digest = digest;
    prepared.copies = 2;
    return prepared;
}

class SheetPrint : public ::testing::Test {
  protected:
    fs::path folder() const { return temp.path() / "printing"; }
    // Reads the journal as the next start would, so a "submitting" left on disk comes back as
    // "uncertain". If loading fails, the test is marked failed and goes on with an empty journal,
    // where at() throws instead of reading past the end.
    Journal reload() const {
        auto loaded = Journal::load(folder());
        EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
        return loaded ? *loaded : Journal{};
    }
    void SetUp() override { fs::create_directories(folder()); }

    testing_support::TempFolder temp;
    // The source key shared by the sheet's item and its attempts. The function is named in full
    // because inside the class this member hides it.
    const std::string key = live_events::key("ev-1", "42");
};

TEST_F(SheetPrint, TheSubmissionIsSavedFirstAndTheOutcomeThenHoldsAttemptAndItem) {
    Journal journal;
    // On success the result holds the attempt's position in journal.attempts. The outcome and the
    // acknowledgement are recorded through that position, so it belongs to this journal and its
    // copies.
    const auto attempt = live_events::record_sheet_submission(
        platform::system_file_system(), journal, folder(), preparation(), preset("Front desk"));
    ASSERT_TRUE(attempt) << attempt.error();
    // Loading between the two saves shows what a crash during the print would leave: the attempt
    // and the item are both there already, so the sheet cannot have gone out without a trace.
    Journal saved = reload();
    ASSERT_EQ(saved.attempts.size(), 1u);
    ASSERT_EQ(saved.items.size(), 1u);
    // Read back after a crash here, both say the submission was interrupted.
    EXPECT_EQ(saved.attempts[0].id, "sheet-print-1-2-3");
    EXPECT_EQ(saved.attempts[0].status, "uncertain");
    EXPECT_EQ(saved.attempts[0].message, interrupted_attempt);
    EXPECT_EQ(saved.items[0].message, interrupted_item);

    const std::vector<std::pair<bool, std::pair<std::string, std::string>>> outcomes{
        {true, {"submitted", "Sent to printer. Physical completion is not confirmed."}},
        {false,
         {"uncertain",
          "Submission is uncertain. Check the system print queue before deliberately printing "
          "again; no automatic retry."}}};
    for (const auto& [submitted, expected] : outcomes) {
        // Each outcome starts from a copy in which the submission is still open. Recording both in
        // one journal would test the second on top of a finished attempt.
        Journal printing = journal;
        ASSERT_TRUE(live_events::record_sheet_outcome(platform::system_file_system(), printing,
                                                      folder(), *attempt, preparation(),
                                                      preset("Front desk"), submitted));
        const Journal done = reload();
        const live_events::PrintAttempt& recorded = done.attempts.at(0);
        EXPECT_EQ(recorded.status, expected.first);
        EXPECT_EQ(recorded.message, expected.second);
        EXPECT_EQ(recorded.source_key, key);
        EXPECT_EQ(recorded.copies, 2u);
        EXPECT_EQ(recorded.preset_name, "Front desk");
        EXPECT_EQ(recorded.printer_id, "win-desk");
        // A successful submission alone does not acknowledge; that is a separate step, made by
        // mark_sheet_acknowledged.
        EXPECT_FALSE(recorded.acknowledged);
        const live_events::Item& item = done.items.at(0);
        EXPECT_EQ(item.status, expected.first);
        EXPECT_EQ(item.message, expected.second);
        EXPECT_EQ(item.download_sha256, digest);
        EXPECT_EQ(item.preset_id, "desk");
        EXPECT_EQ(item.printer_name, "desk-queue");
    }
}

// The call gets neither a folder nor a file system, so it changes the journal in memory and leaves
// saving to its caller. One position is enough to mark both records, as the attempt leads to its
// item.
TEST_F(SheetPrint, AcknowledgingMarksTheAttemptAndItsItem) {
    Journal journal;
    const auto attempt = live_events::record_sheet_submission(
        platform::system_file_system(), journal, folder(), preparation(), preset("Front desk"));
    ASSERT_TRUE(attempt);
    live_events::mark_sheet_acknowledged(journal, *attempt);
    EXPECT_TRUE(journal.attempts.at(0).acknowledged);
    EXPECT_TRUE(journal.items.at(0).acknowledged);
}

// A failed save before the submission is only the save's text, as nothing was printed; a failed
// save after it warns that the sheet may be on its way, and the disk then still says
// "submitting", which a load turns "uncertain", and the preparation's receipt is found again.
TEST_F(SheetPrint, EitherSaveFailingLeavesNothingThatCouldPrintTheSheetTwice) {
    // The steps of one save: create a new file, write it, flush it and put it in place of the old
    // one. Wherever the save breaks off, the error text and what is left on disk must be the same.
    for (const FileCall step :
         {FileCall::CreateNew, FileCall::WriteAll, FileCall::Flush, FileCall::Replace}) {
        fs::remove_all(folder());
        fs::create_directories(folder());
        // The same double serves both halves of the round: first the save before the submission
        // fails, then the one after the print.
        FileSystemDouble failing({.call = step});
        Journal before;
        const auto refused = live_events::record_sheet_submission(failing, before, folder(),
                                                                  preparation(), preset("A"));
        ASSERT_FALSE(refused) << file_call_name(step);
        EXPECT_EQ(refused.error(), save_failed) << file_call_name(step);
        // Neither file may exist, not even when the failure came at the last step. A receipt left
        // behind here would claim a print that never began.
        EXPECT_FALSE(fs::exists(folder() / "live-events.json"));
        EXPECT_FALSE(fs::exists(folder() / "print-attempts.json"));

        // A fresh journal, so nothing the refused submission did in memory carries over. This
        // submission is saved through the real file system, as the test needs it on disk before
        // the outcome fails.
        Journal journal;
        const auto attempt = live_events::record_sheet_submission(
            platform::system_file_system(), journal, folder(), preparation(), preset("A"));
        ASSERT_TRUE(attempt);
        const Status after = live_events::record_sheet_outcome(failing, journal, folder(), *attempt,
                                                               preparation(), preset("A"), true);
        ASSERT_FALSE(after);
        EXPECT_EQ(after.error(), save_failed + may_have_been_sent);
        const Journal reloaded = reload();
        EXPECT_EQ(reloaded.items.at(0).status, "uncertain");
        EXPECT_EQ(reloaded.items.at(0).message, interrupted_item);
        // Looking up the preparation's id still finds its receipt although the outcome was lost.
        // That receipt is what a repeated print can return instead of sending another job.
        const auto receipt = live_events::recorded_attempt(reloaded, "sheet-print-1-2-3");
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->status, "uncertain");
        EXPECT_EQ(receipt->message, interrupted_attempt);
    }
}

// Only the live-events file failing: the history already holds the outcome, the item is
// repaired from the interrupted submission.
TEST_F(SheetPrint, OnlyTheSecondFileOfTheOutcomeFailing) {
    Journal journal;
    const auto attempt = live_events::record_sheet_submission(
        platform::system_file_system(), journal, folder(), preparation(), preset("A"));
    ASSERT_TRUE(attempt);
    // The outcome is saved in two files, attempts first and items second. Letting the first
    // replacement pass and failing the second leaves them in disagreement: the attempt says
    // "submitted", the item still says "submitting".
    FileSystemDouble failing({.call = FileCall::Replace, .nth = 2});
    const Status after = live_events::record_sheet_outcome(failing, journal, folder(), *attempt,
                                                           preparation(), preset("A"), true);
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error(), save_failed + may_have_been_sent);
    const Journal reloaded = reload();
    EXPECT_EQ(reloaded.attempts.at(0).status, "submitted");
    EXPECT_EQ(reloaded.items.at(0).status, "uncertain");
    EXPECT_TRUE(live_events::recorded_attempt(reloaded, "sheet-print-1-2-3"));
}

TEST_F(SheetPrint, AKnownItemIsTakenOverWhateverItsStatusWhenItsDigestMatches) {
    // Printing by hand does not depend on what the watcher made of the sheet: even an item already
    // submitted or skipped is taken over. Only the digest decides whether it may be printed.
    for (const std::string status : {"queued", "skipped", "submitted", "uncertain", "failed"}) {
        Journal journal;
        ASSERT_TRUE(journal.ingest("ev-1", {preparation().sheet}, "Watcher preset", false));
        journal.items[0].status = status;
        journal.items[0].download_sha256 = digest;
        EXPECT_TRUE(live_events::check_download_digest(journal, key, digest)) << status;
        const auto attempt = live_events::record_sheet_submission(
            platform::system_file_system(), journal, folder(), preparation(), preset("Desk B"));
        ASSERT_TRUE(attempt) << status;
        ASSERT_EQ(journal.items.size(), 1u);
        // In memory the item is "submitting"; the "uncertain" seen in other tests appears only
        // after a load. The preset handed to the call, "Desk B", replaces the watcher's on the
        // existing item, and no second item is added.
        EXPECT_EQ(journal.items[0].status, "submitting");
        EXPECT_EQ(journal.items[0].preset_name, "Desk B");
        EXPECT_EQ(journal.attempts.at(*attempt).preset_name, "Desk B");
    }
    Journal changed;
    ASSERT_TRUE(changed.ingest("ev-1", {preparation().sheet}, "Watcher preset", false));
    changed.items[0].download_sha256 = std::string(64, 'f');
    const Status refused = live_events::check_download_digest(changed, key, digest);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "This sheet\u2019s original file changed. Not printed.");
    // No item exists for sheet 43, so there is no earlier digest to contradict and the check
    // passes. A sheet printed for the first time takes this way.
    EXPECT_TRUE(
        live_events::check_download_digest(changed, live_events::key("ev-1", "43"), digest));
}

}  // namespace
