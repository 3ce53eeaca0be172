// The print journal and its attempt history on disk: load failures that leave both files as they
// were, the crash repairs, the legacy history key and the writes that are skipped.
#include "live_events/journal.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_events/journal_fixture.hpp"
#include "support/folder_files.hpp"
#include "support/temp_folder.hpp"

namespace {

using journal_fixture::attempt;
using journal_fixture::LoadFailure;
using journal_fixture::Repair;
using journal_fixture::replaced;
using journal_fixture::sound_journal;
using live_events::Journal;
using live_events::PrintAttempt;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Each case gets its own folder, so no damage carries over. Both files are compared after the
// refusal because a load must not write, not even a repair of the part that was readable.
TEST(JournalLoad, EveryFailureAnswersItsTextAndLeavesBothFiles) {
    for (const LoadFailure& failure : journal_fixture::load_failures()) {
        SCOPED_TRACE(failure.name);
        TempFolder folder;
        journal_fixture::write_load_failure(folder.path(), failure);
        const auto before = testing_support::files_below(folder.path());

        const auto loaded = Journal::load(folder.path());
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error(), failure.text);
        EXPECT_EQ(testing_support::files_below(folder.path()), before);
    }
}

TEST(JournalLoad, AnEmptyFolderIsAnEmptyJournalAndSavingWritesBothFiles) {
    TempFolder folder;
    // Missing files are not an error, unlike damaged ones: they give version 1, empty lists and no
    // configuration.
    const auto loaded = Journal::load(folder.path());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->version, 1u);
    EXPECT_TRUE(loaded->items.empty() && loaded->attempts.empty() && loaded->watched.empty());
    EXPECT_FALSE(loaded->config);

    // A journal loaded from nothing still has both files to write, so the skipping of unchanged
    // files must not apply when a file is missing.
    ASSERT_TRUE(loaded->save(folder.path()).ok());
    // The text is compared exactly, down to the missing newline at the end. The fixture that moves
    // the history into the legacy key cuts the file by this layout.
    EXPECT_EQ(read_file(folder / "live-events.json"),
              "{\n  \"version\": 1,\n  \"items\": [],\n  \"watched\": [],\n  \"config\": null\n}");
    EXPECT_EQ(read_file(folder / "print-attempts.json"),
              "{\n  \"version\": 1,\n  \"items\": []\n}");
}

TEST(JournalLoad, ThePrettyRecordsKeepTheirKeyOrder) {
    TempFolder folder;
    ASSERT_TRUE(sound_journal().save(folder.path()).ok());
    const std::string journal = read_file(folder / "live-events.json");
    // The names are in the order of the file, with their quotes, so "event" cannot match "events"
    // or "eventId". The name "createdAt" stands twice: first for the sheet, then for the item
    // around it.
    const std::vector<std::string> keys{"\"key\"",
                                        "\"eventId\"",
                                        "\"sheet\"",
                                        "\"id\"",
                                        "\"fileName\"",
                                        "\"sha256\"",
                                        "\"bytes\"",
                                        "\"copies\"",
                                        "\"createdAt\"",
                                        "\"serverManaged\"",
                                        "\"status\"",
                                        "\"message\"",
                                        "\"presetName\"",
                                        "\"createdAt\"",
                                        "\"acknowledged\"",
                                        "\"downloadSha256\": null",
                                        "\"presetId\": null",
                                        "\"printerId\": null",
                                        "\"printerName\": null",
                                        "\"watched\"",
                                        "\"config\"",
                                        "\"event\"",
                                        "\"events\": []",
                                        "\"last_event\": null",
                                        "\"include_existing\": false",
                                        "\"preset\"",
                                        "\"presets\": []",
                                        "\"next\": 0",
                                        "\"simulate\": false",
                                        "\"allow_margin_clipping\": false"};
    // The search continues behind the previous match, so a name that comes too early is not found
    // and the second "createdAt" has to be a later one. Text in between is skipped: after the
    // first item's "printerName" the search passes over the whole second item to reach "watched".
    std::size_t at = 0;
    for (const std::string& key : keys) {
        const auto found = journal.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found + key.size();
    }
    // Attempts belong in the history file; a save must not bring the legacy key back.
    EXPECT_EQ(journal.find("\"attempts\""), std::string::npos);
}

TEST(JournalLoad, RepairsReachTheDiskInOneSaveAndASecondSaveWritesNothing) {
    for (const Repair& repair : journal_fixture::repairs()) {
        SCOPED_TRACE(repair.name);
        TempFolder folder;
        Journal journal = sound_journal();
        repair.change(journal);
        // This save writes the crashed state as it is, since repairs are made by the load.
        ASSERT_TRUE(journal.save(folder.path()).ok());

        const auto loaded = Journal::load(folder.path());
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        repair.check(*loaded);
        // The load repaired the records in memory, and this save carries item and attempt changes
        // to both files together.
        ASSERT_TRUE(loaded->save(folder.path()).ok());
        const auto repaired = testing_support::files_below(folder.path());
        const auto reloaded = Journal::load(folder.path());
        ASSERT_TRUE(reloaded.ok()) << reloaded.error();
        // The same check on a second load shows that a repaired journal is stable, for example
        // that the submitted item still has one legacy attempt and not two.
        repair.check(*reloaded);

        // The times are read just before the last save. Equal bytes could also come from rewriting
        // the same text, so the unchanged times are what prove that the write was skipped.
        const auto journal_time = testing_support::modified_ns(folder / "live-events.json");
        const auto attempts_time = testing_support::modified_ns(folder / "print-attempts.json");
        ASSERT_TRUE(reloaded->save(folder.path()).ok());
        EXPECT_EQ(testing_support::files_below(folder.path()), repaired);
        EXPECT_EQ(testing_support::modified_ns(folder / "live-events.json"), journal_time);
        EXPECT_EQ(testing_support::modified_ns(folder / "print-attempts.json"), attempts_time);
    }
}

TEST(JournalLoad, TheLegacyAttemptsKeyMovesIntoAMissingHistoryFile) {
    TempFolder folder;
    Journal journal = sound_journal();
    ASSERT_TRUE(journal.save(folder.path()).ok());
    // Leaves a journal with the legacy key and no history file, the one combination in which that
    // key is used.
    const std::string history = journal_fixture::move_history_into_legacy_key(folder.path());
    const auto loaded = Journal::load(folder.path());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded->attempts.size(), 1u);
    EXPECT_EQ(loaded->attempts[0].id, "attempt-1");
    ASSERT_TRUE(loaded->save(folder.path()).ok());
    // The attempt passes through the load and comes out as the same text the first save wrote, so
    // the move loses no field.
    EXPECT_EQ(read_file(folder / "print-attempts.json"), history);
    EXPECT_EQ(read_file(folder / "live-events.json").find("\"attempts\""), std::string::npos);
}

TEST(JournalLoad, AnExistingHistoryFileWinsOverTheLegacyKey) {
    TempFolder folder;
    Journal journal = sound_journal();
    ASSERT_TRUE(journal.save(folder.path()).ok());
    // The legacy list is empty while the history file holds one attempt, so the count tells the
    // sources apart: 1 means the history file was read, 0 would mean the legacy key won.
    write_file(folder / "live-events.json",
               replaced(read_file(folder / "live-events.json"), "\"watched\"",
                        "\"attempts\": [],\n  \"watched\""));
    const auto loaded = Journal::load(folder.path());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->attempts.size(), 1u);
}

// Opening a FIFO for reading normally waits until something opens it for writing. A load that just
// opened the path would hang here instead of failing.
TEST(JournalLoad, AFifoInPlaceOfAJournalIsRefusedAtOnce) {
    for (const char* name : {"live-events.json", "print-attempts.json"}) {
        SCOPED_TRACE(name);
        TempFolder folder;
        // Just one of the two names exists in each round, so the history file is also tested with
        // no journal beside it.
        ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0);
        const auto loaded = Journal::load(folder.path());
        ASSERT_FALSE(loaded.ok());
        // The error has to carry the system's text; its number is left open, so the test looks for
        // a fragment.
        EXPECT_NE(loaded.error().find("os error"), std::string::npos) << loaded.error();
    }
}

}  // namespace
