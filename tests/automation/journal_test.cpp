// The journal on small fixture files: what loads, what is refused with which text, and that a
// load never changes the file; the saved form; start-up recovery through the controller.
#include "automation/journal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/controller.hpp"
#include "scratch.hpp"
#include "support/temp_folder.hpp"

namespace {

using automation::Journal;
using automation::Status;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::write_file;

// The folder comes from a macro the build has to define. It isn't set anywhere in this file.
std::string fixture(const std::string& name) {
    return read_file(std::filesystem::path(CORVANTA_JOURNAL_FIXTURES) / name);
}

// GoogleTest builds a new object of this class for each test, so every test starts with its own
// empty data folder and a journal placed by one test can't reach another.
class JournalFiles : public ::testing::Test {
  protected:
    // Puts the fixture in place as the data folder's journal.
    std::string place(const std::string& name) {
        // The bytes are returned so that a test can later compare the file on disk with exactly
        // what was put there.
        const std::string bytes = fixture(name);
        write_file(journal_file(), bytes);
        return bytes;
    }
    std::filesystem::path journal_file() const { return data / "automation.json"; }

    // Must stay declared before data: members are initialised in declaration order, and data's
    // initialiser calls scratch.folder().
    Scratch scratch;
    std::filesystem::path data = scratch.folder("data");
};

TEST_F(JournalFiles, NoFileLoadsTheNeverSavedJournalAndCreatesNothing) {
    Result<Journal> loaded = Journal::load(data);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->version, 1u);
    EXPECT_FALSE(loaded->config);
    EXPECT_TRUE(loaded->entries.empty());
    EXPECT_TRUE(loaded->rotation_ids.empty());
    EXPECT_EQ(loaded->next_printer, 0u);
    // Loading with no file must not leave a default journal behind; only a save may create one.
    EXPECT_TRUE(automation_test::names_in(data).empty());
}

TEST_F(JournalFiles, EachFixtureLoadsOrIsRefusedWithItsTextAndStaysAsItWas) {
    // A prefix: the parser's own text follows it, with line and column. Adding or removing a line
    // in one of those fixtures therefore changes the expected text below.
    const std::string damaged =
        "Automation history is damaged; it has been preserved. Automated printing cannot start: ";
    // For files that parse but hold a value outside the rules. This text carries no detail, so the
    // row's fixture name is the only hint to which rule was broken.
    const std::string invalid =
        "Automation history contains an invalid entry. Automated printing cannot start; the file "
        "has been preserved.";
    const std::string rotation = "Invalid saved printer rotation. History has been preserved.";
    struct Row {
        std::string fixture;
        std::string error;  // empty: loads
    };
    // Several rows sit in pairs on both sides of a limit: an id of 100 bytes loads and one of 101
    // is refused. Message length counts bytes, not characters: 10001 two-byte characters make
    // 20002 bytes, over the 20000 that still load. A next printer of 2 loads even with a single
    // rotation id, while 3 is refused, so the value is held to a fixed range and not to the number
    // of ids.
    const std::vector<Row> rows{
        {"v1-never-saved.json", ""},
        {"v1-empty.json", damaged + "EOF while parsing a value at line 1 column 0"},
        {"v1-not-json.json", damaged + "expected value at line 1 column 1"},
        {"v1-version-2.json",
         "Unsupported automation history version. Automated printing cannot start."},
        {"v1-next-printer-3.json", rotation},
        {"v1-four-rotation-ids.json", rotation},
        {"v1-next-printer-2-one-id.json", ""},
        {"v1-id-100-bytes.json", ""},
        {"v1-id-101-bytes.json", invalid},
        {"v1-id-with-dot.json", invalid},
        {"v1-ids-repeated.json", invalid},
        {"v1-extension-upper-case.json", invalid},
        {"v1-sha256-upper-case.json", ""},
        {"v1-message-20000-bytes.json", ""},
        {"v1-message-20001-bytes.json", invalid},
        {"v1-message-10001-two-byte.json", invalid},
        {"v1-created-at-latest.json", ""},
        {"v1-created-at-too-late.json", invalid},
        {"v1-archive-in-subfolder.json", invalid},
        {"v1-source-relative.json", invalid},
        {"v1-source-elsewhere.json", invalid},
        {"v1-sent-relative.json", invalid},
        {"v1-sent-equals-incoming.json", invalid},
        {"v1-entry-defaults.json", ""},
        {"v1-entry-without-message.json", damaged + "missing field `message` at line 31 column 5"},
        {"v1-repeated-key.json", damaged + "duplicate field `id` at line 14 column 20"},
        {"v1-unknown-status.json",
         damaged +
             "unknown variant `printed`, expected one of `preparing`, `submitting`, `submitted`, "
             "`archiving`, `archived`, `failed`, `uncertain` at line 28 column 25"},
        {"v1-negative-copies.json", damaged + "invalid value: integer `-1`, expected u32 at line "
                                              "12 column 18"},
        {"v1-unknown-keys.json", ""},
    };
    for (const Row& row : rows) {
        const std::string bytes = place(row.fixture);
        const Result<Journal> loaded = Journal::load(data);
        // A successful load is turned into an empty string, so one comparison covers both kinds of
        // row and a failure prints the text that was actually returned.
        EXPECT_EQ(loaded ? std::string() : loaded.error(), row.error) << row.fixture;
        // Checked for the rows that load as well, so a load that rewrote the file in a normalised
        // form would fail here.
        EXPECT_EQ(read_file(journal_file()), bytes) << row.fixture;
    }
}

TEST_F(JournalFiles, DefaultsFillAMissingOptionalAndUnknownKeysGoAtTheNextSave) {
    place("v1-entry-defaults.json");
    Result<Journal> defaults = Journal::load(data);
    ASSERT_TRUE(defaults) << defaults.error();
    const automation::Entry& entry = defaults->entries.at(0);
    EXPECT_EQ(entry.copies, 0u);
    EXPECT_EQ(entry.printer_name, "");
    EXPECT_EQ(entry.preset_id, "");
    EXPECT_FALSE(entry.archive_destination);

    place("v1-unknown-keys.json");
    Result<Journal> loaded = Journal::load(data);
    ASSERT_TRUE(loaded) << loaded.error();
    // Has to be read before the save, which replaces the file.
    const std::string before = read_file(journal_file());
    ASSERT_TRUE(loaded->save(data));
    const std::string after = read_file(journal_file());
    // Begins with the comma that ends the previous member, so cutting this piece out leaves valid
    // JSON.
    const std::string extra = ",\n  \"extra\": {\n    \"kept\": false\n  }";
    // Must stop the test here: erase() with npos as its position would throw.
    ASSERT_NE(before.find(extra), std::string::npos);
    // Compares the whole text, so the fixture must already be in the saved layout and key order;
    // the unknown key is the one permitted difference.
    EXPECT_EQ(after, std::string(before).erase(before.find(extra), extra.size()));
}

TEST_F(JournalFiles, SavesTwoSpaceIndentedWithoutAFinalNewline) {
    Journal journal;
    journal.rotation_ids = {"p1"};
    ASSERT_TRUE(journal.save(data));
    EXPECT_EQ(
        read_file(journal_file()),
        "{\n  \"version\": 1,\n  \"config\": null,\n  \"entries\": [],\n  \"rotationIds\": [\n"
        "    \"p1\"\n  ],\n  \"nextPrinter\": 0\n}");
}

TEST_F(JournalFiles, APathThatIsNotUtf8IsNotSavedAndTheFileKeepsItsContent) {
    const std::string bytes = place("v1-entry-defaults.json");
    Result<Journal> loaded = Journal::load(data);
    ASSERT_TRUE(loaded) << loaded.error();
    // The byte 0xff occurs nowhere in valid UTF-8, yet a POSIX path may contain it, so the entry
    // can hold a path that JSON text can't.
    loaded->entries.at(0).source = "/hot/in/\xff.pdf";
    EXPECT_EQ(loaded->save(data).error(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(read_file(journal_file()), bytes);
}

TEST_F(JournalFiles, StartUpRecoversInterruptedEntriesOnceAndASecondStartChangesNothing) {
    place("v1-interrupted.json");
    // The controller is a temporary that ends with this statement, so the one built further down
    // is a real second start on the same folder.
    const automation::AutomationState first = automation::Controller(data).state();
    ASSERT_FALSE(first.error) << *first.error;
    ASSERT_EQ(first.activity.size(), 3u);
    // Activity runs newest first, the reverse of the journal: entries 0, 1 and 2 appear as
    // activity 2, 1 and 0. The entry in archiving keeps its status and message, since only the two
    // stopped before or during submission are changed.
    EXPECT_EQ(first.activity[0].status, Status::Archiving);
    EXPECT_EQ(first.activity[0].message, "Archiving.");
    EXPECT_EQ(first.activity[1].status, Status::Uncertain);
    EXPECT_EQ(first.activity[1].message,
              "The app stopped during submission. Check the system print queue and the printer "
              "before printing this file manually; it will not be retried automatically.");
    EXPECT_EQ(first.activity[2].status, Status::Failed);
    EXPECT_EQ(first.activity[2].message,
              "Preparation was interrupted before submission. The file remains in incoming; use "
              "Manual to review and print. It will not be retried automatically.");
    ASSERT_TRUE(first.config);
    EXPECT_EQ(first.config->incoming_folder, "/hot/in");

    // Loads from disk to show that the recovery was saved and not just published in the state.
    const Result<Journal> saved = Journal::load(data);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->entries.at(0).status, Status::Failed);
    EXPECT_EQ(saved->entries.at(1).status, Status::Uncertain);
    const std::string bytes = read_file(journal_file());
    // Equal bytes alone would miss a rewrite with the same content; the modification time shows
    // that no write took place.
    const long long written = testing_support::modified_ns(journal_file());

    // recover() changes the journal it is called on, and saved is const, so it runs on a copy that
    // is not written back.
    Journal again = *saved;
    EXPECT_FALSE(again.recover());
    const automation::AutomationState second = automation::Controller(data).state();
    EXPECT_FALSE(second.error);
    EXPECT_EQ(read_file(journal_file()), bytes);
    EXPECT_EQ(testing_support::modified_ns(journal_file()), written);
}

TEST_F(JournalFiles, ADamagedJournalShowsAsTheControllersErrorAndStaysAsItWas) {
    const std::string bytes = place("v1-version-2.json");
    const automation::AutomationState state = automation::Controller(data).state();
    EXPECT_EQ(state.error,
              "Unsupported automation history version. Automated printing cannot start.");
    EXPECT_FALSE(state.config);
    EXPECT_EQ(read_file(journal_file()), bytes);
}

// Entries run oldest first, from auto-0 up. Their values have to pass the checks made on load,
// because a test saves this journal and has a controller read it: the source lies in the incoming
// folder, the sent folder differs from it, and the extension is lower case.
Journal journal_of(std::size_t entries) {
    Journal journal;
    for (std::size_t i = 0; i < entries; ++i) {
        automation::Entry entry;
        entry.id = "auto-" + std::to_string(i);
        entry.source = "/hot/in/" + std::to_string(i) + ".pdf";
        entry.incoming_folder = "/hot/in";
        entry.sent_folder = "/hot/sent";
        entry.sha256 = std::string(64, 'a');
        entry.extension = "pdf";
        entry.status = Status::Archived;
        journal.entries.push_back(entry);
    }
    return journal;
}

TEST_F(JournalFiles, OfOneHundredAndOneEntriesTheNewestHundredArePublishedNewestFirst) {
    ASSERT_TRUE(journal_of(101).save(data));
    const automation::AutomationState state = automation::Controller(data).state();
    // The 101 entries are auto-0 to auto-100. The oldest, auto-0, is left out, so the list runs
    // from auto-100 down to auto-1.
    ASSERT_EQ(state.activity.size(), 100u);
    EXPECT_EQ(state.activity.front().id, "auto-100");
    EXPECT_EQ(state.activity.front().file_name, "100.pdf");
    EXPECT_EQ(state.activity.front().file_path, "/hot/in/100.pdf");
    EXPECT_EQ(state.activity.back().id, "auto-1");
}

TEST(Journal, AlreadyClaimedBySameSourceAndContentUnlessArchivedUnderAnotherStamp) {
    Journal journal = journal_of(1);
    // The id differs from the entry's and the source has a doubled slash, yet the file counts as
    // claimed: the id plays no part, and sources are not compared as raw text. The empty stamp
    // equals the one the entry was left with.
    automation::FrozenFile frozen{.id = "auto-new",
                                  .source_path = "/hot/in//0.pdf",
                                  .sha256 = std::string(64, 'a'),
                                  .extension = "pdf",
                                  .spool_path = {},
                                  .stamp = {}};
    EXPECT_TRUE(journal.already_claimed(frozen));
    // A new stamp on an archived entry means the same file was dropped again, which may be printed
    // again.
    frozen.stamp.len = 9;
    EXPECT_FALSE(journal.already_claimed(frozen));
    // The stamp still differs, but it only matters for archived entries; a failed one keeps its
    // claim, so touching the file does not bring it back.
    journal.entries[0].status = Status::Failed;
    EXPECT_TRUE(journal.already_claimed(frozen));
    frozen.sha256 = std::string(64, 'b');
    EXPECT_FALSE(journal.already_claimed(frozen));
}

TEST(Journal, AnEntrysSpoolCopyAndActivityRow) {
    automation::Entry entry = journal_of(1).entries[0];
    // The name is built from the entry's id and extension, not from the source's file name.
    EXPECT_EQ(entry.spool("/data"), "/data/automation-spool/auto-0.pdf");
    // A path without a file name gives an empty name in the row instead of an error.
    entry.source = "/";
    EXPECT_EQ(entry.activity().file_name, "");
}

}  // namespace
