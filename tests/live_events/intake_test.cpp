// Taking polls into a small journal and starting a submission: all-or-nothing intake, the first
// poll of an event skipped while existing sheets are excluded, and the receipt and turn of a
// submission start.
#include "live_events/intake.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto_sha256.hpp"

namespace {

using live_events::Journal;
using live_events::Sheet;

// Checks how a poll's sheets become journal items and how starting a submission changes the
// journal. ingest_poll compares each sheet with the known one of the same event and id, and either
// takes the whole poll or leaves items and watched events untouched. The watched list decides
// whether a poll is an event's first, which in turn decides between skipped and queued.
// begin_submission then marks one item, moves the turn if there is a configuration, and appends a
// receipt. This text is the error for a sheet whose fixed metadata differs from what is known.
const std::string changed_text =
    "Server changed an immutable sheet ID. Watching paused for review.";

// The digest is computed from the id, so two calls with the same id give identical sheets and a
// test changes just the field it is about.
Sheet sheet(const std::string& id) {
    return Sheet{id, id + ".pdf", platform::sha256_hex(std::string_view(id)), 10, 1, "t1", false};
}

Journal configured(bool include_existing) {
    Journal journal;
    journal.config.emplace();
    journal.config->event = "ev";
    journal.config->preset = "p1";
    journal.config->include_existing = include_existing;
    return journal;
}

// Items are listed in journal order, so a comparison also checks that new sheets are appended
// after the old ones.
std::vector<std::string> statuses(const Journal& journal) {
    std::vector<std::string> found;
    for (const auto& item : journal.items)
        found.push_back(item.sheet.id + ":" + item.status);
    return found;
}

TEST(Intake, ANewSheetBecomesAQueuedItemOfThePoll) {
    Journal journal = configured(true);
    ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1")}, "Front desk"));
    ASSERT_EQ(journal.items.size(), 1u);
    const live_events::Item& item = journal.items[0];
    EXPECT_EQ(item.key, live_events::key("ev", "1"));
    EXPECT_EQ(item.event_id, "ev");
    EXPECT_EQ(item.status, "queued");
    EXPECT_EQ(item.message, "Waiting for download and size check.");
    EXPECT_EQ(item.preset_name, "Front desk");
    EXPECT_GT(item.created_at, 1700000000000u);
    EXPECT_FALSE(item.acknowledged);
    // The download digest and the chosen preset and printer stay empty at intake, since neither a
    // download nor a turn has happened yet.
    EXPECT_FALSE(item.download_sha256 || item.preset_id || item.printer_id || item.printer_name);
    EXPECT_EQ(journal.watched, std::vector<std::string>{"ev"});
}

// Each row starts from a journal that knows sheet "1" and takes one poll in.
TEST(Intake, APollIsTakenInWholeOrNotAtAll) {
    // A row without an error expects the poll to be accepted; items_after then shows whether
    // anything was added.
    struct Row {
        std::string name;
        std::function<std::vector<Sheet>()> poll;
        std::optional<std::string> error;
        std::vector<std::string> items_after;
    };
    // The new sheet "2" stands before the altered "1". If items were added while checking, "2"
    // would remain in the journal after the error.
    auto changed = [](std::function<void(Sheet&)> change) {
        Sheet known = sheet("1");
        change(known);
        return std::vector<Sheet>{sheet("2"), known};
    };
    const std::vector<Row> rows{
        {"a sheet listed twice alike is added once",
         [] {
             return std::vector<Sheet>{sheet("2"), sheet("2")};
         },
         std::nullopt,
         {"1:queued", "2:queued"}},
        {"a sheet listed twice with other copies",
         [] {
             // Sheet "2" is not in the journal yet, so the conflict is between two entries of the
             // same poll: 1 copy against 2.
             Sheet other = sheet("2");
             other.copies = 2;
             return std::vector<Sheet>{sheet("2"), other};
         },
         changed_text,
         {"1:queued"}},
        {"another sha256",
         [&] { return changed([](Sheet& s) { s.sha256 = std::string(64, 'a'); }); },
         changed_text,
         {"1:queued"}},
        {"other bytes",
         [&] { return changed([](Sheet& s) { s.bytes = 11; }); },
         changed_text,
         {"1:queued"}},
        {"another file name",
         [&] { return changed([](Sheet& s) { s.file_name = "x.pdf"; }); },
         changed_text,
         {"1:queued"}},
        {"another createdAt",
         [&] { return changed([](Sheet& s) { s.created_at = "t2"; }); },
         changed_text,
         {"1:queued"}},
        {"createdAt gone",
         [&] { return changed([](Sheet& s) { s.created_at.reset(); }); },
         changed_text,
         {"1:queued"}},
        {"only serverManaged changed",
         [&] { return changed([](Sheet& s) { s.server_managed = true; }); },
         std::nullopt,
         {"1:queued", "2:queued"}},
        {"a sheet that fails the ready check",
         [] {
             // The valid sheet "2" comes first here too, and must not be kept when the one after
             // it is refused.
             Sheet bad = sheet("3");
             bad.file_name = "x.jpg";
             return std::vector<Sheet>{sheet("2"), bad};
         },
         "Invalid ready sheet metadata.",
         {"1:queued"}},
        {"an empty poll", [] { return std::vector<Sheet>{}; }, std::nullopt, {"1:queued"}},
    };
    for (const Row& row : rows) {
        Journal journal = configured(true);
        ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1")}, "p"));
        const Status taken = live_events::ingest_poll(journal, "ev", row.poll(), "p");
        if (row.error) {
            ASSERT_FALSE(taken) << row.name;
            EXPECT_EQ(taken.error(), *row.error) << row.name;
        } else {
            // The streamed operands are evaluated only when the expectation fails, so error() is
            // not called on a successful result.
            EXPECT_TRUE(taken) << row.name << ": " << taken.error();
        }
        EXPECT_EQ(statuses(journal), row.items_after) << row.name;
        // The known item keeps the flag it was first stored with, even in the row whose poll is
        // accepted with the flag set to true.
        EXPECT_FALSE(journal.items[0].sheet.server_managed) << row.name;
    }
}

TEST(Intake, TheFirstPollIsSkippedWhileExistingSheetsAreExcluded) {
    // A journal without a configuration behaves like one that excludes existing sheets.
    for (const bool with_config : {false, true}) {
        Journal journal = with_config ? configured(false) : Journal{};
        // Even an empty poll counts as the first and marks the event watched. The list is cleared
        // afterwards so that the next poll is a first one again.
        ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {}, "p"));
        EXPECT_EQ(journal.watched, std::vector<std::string>{"ev"});
        journal.watched.clear();
        ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1"), sheet("2")}, "p"));
        // The event is watched now, so the new sheet "3" is queued, while "1" is already known and
        // stays skipped.
        ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1"), sheet("3")}, "p"));
        // First polls are counted per event, and sheet "1" of another event is a separate item
        // because the key includes the event.
        ASSERT_TRUE(live_events::ingest_poll(journal, "other", {sheet("1")}, "p"));
        EXPECT_EQ(statuses(journal),
                  (std::vector<std::string>{"1:skipped", "2:skipped", "3:queued", "1:skipped"}));
        EXPECT_EQ(journal.items[0].message, "Existing sheet excluded when watching started.");
        EXPECT_EQ(journal.watched, (std::vector<std::string>{"ev", "other"}));
    }
    Journal included = configured(true);
    ASSERT_TRUE(live_events::ingest_poll(included, "ev", {sheet("1"), sheet("2")}, "p"));
    EXPECT_EQ(statuses(included), (std::vector<std::string>{"1:queued", "2:queued"}));
}

TEST(Intake, AFailedPollLeavesWatchedAsItWas) {
    // The three invalid ids are one with a space, an empty one and one of 101 characters.
    for (const std::string& event : {std::string("ev 1"), std::string(), std::string(101, 'e')}) {
        Journal journal = configured(false);
        const Status taken = live_events::ingest_poll(journal, event, {sheet("1")}, "p");
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), "Invalid preset identifier.");
        EXPECT_TRUE(journal.watched.empty());
        EXPECT_TRUE(journal.items.empty());
    }
    // A conflict within a first poll must not mark the event watched. Otherwise the next poll
    // would count as a later one, and sheets that existed before watching would be queued for
    // printing.
    Journal journal = configured(false);
    Sheet one = sheet("1");
    Sheet changed = one;
    changed.bytes = 9;
    EXPECT_FALSE(live_events::ingest_poll(journal, "ev", {one, changed}, "p"));
    EXPECT_TRUE(journal.watched.empty());
    EXPECT_TRUE(journal.items.empty());
}

// Sheet "2" is missing from the second poll and stays queued. Sheet "1" is listed again but keeps
// its status and preset name; the name passed with a poll reaches only the items that poll adds.
TEST(Intake, ItemsTheServerNoLongerListsStayAsTheyAre) {
    Journal journal = configured(true);
    ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1"), sheet("2")}, "p"));
    journal.items[0].status = "submitted";
    journal.items[0].preset_name = "before";
    ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1"), sheet("3")}, "after"));
    EXPECT_EQ(statuses(journal), (std::vector<std::string>{"1:submitted", "2:queued", "3:queued"}));
    EXPECT_EQ(journal.items[0].preset_name, "before");
    EXPECT_EQ(journal.items[2].preset_name, "after");
}

// The new turn is (next + 1) modulo the group size: 2 of 3 wraps to 0, a group of one stays at 0,
// and a counter of 4 left from a larger group becomes 5 modulo 2, which is 1.
TEST(SubmissionStart, MarksTheItemAdvancesTheTurnAndAppendsTheReceipt) {
    struct Row {
        std::uint64_t next;
        std::size_t group;
        std::uint64_t next_after;
    };
    for (const Row& row : {Row{2, 3, 0}, Row{0, 3, 1}, Row{0, 1, 0}, Row{4, 2, 1}}) {
        Journal journal = configured(true);
        journal.config->next = row.next;
        journal.config->last_event = "other";
        ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1"), sheet("2")}, "p"));
        // Set by hand, as no turn is assigned here, to show that the receipt takes its printer
        // from the item.
        journal.items[1].printer_id = "printer-b";
        const std::size_t at = live_events::begin_submission(journal, 1, row.group);
        EXPECT_EQ(journal.config->next, row.next_after) << row.next << " of " << row.group;
        EXPECT_EQ(journal.config->last_event, "ev");
        EXPECT_EQ(journal.items[1].status, "submitting");
        EXPECT_EQ(journal.items[1].message, "Submitting to the system print queue.");
        EXPECT_EQ(journal.items[0].status, "queued");
        // The result is the receipt's index among the attempts, not the item's: item 1 gets
        // attempt 0.
        ASSERT_EQ(at, 0u);
        ASSERT_EQ(journal.attempts.size(), 1u);
        const live_events::PrintAttempt& attempt = journal.attempts[0];
        EXPECT_TRUE(attempt.id.starts_with("attempt-")) << attempt.id;
        EXPECT_EQ(attempt.source_key, journal.items[1].key);
        EXPECT_EQ(attempt.status, "submitting");
        EXPECT_EQ(attempt.message, "Submitting to the system print queue.");
        EXPECT_EQ(attempt.printer_id, "printer-b");
    }
}

TEST(SubmissionStart, WithoutAConfigurationOnlyTheItemAndItsReceiptChange) {
    Journal journal;
    // Without a configuration a first poll would skip the sheet. Marking the event as watched
    // beforehand gets it queued.
    journal.watched.push_back("ev");
    ASSERT_TRUE(live_events::ingest_poll(journal, "ev", {sheet("1")}, "p"));
    // An earlier receipt for the same item puts the new one at index 1, and the two must still
    // have different ids.
    journal.attempts.push_back(live_events::PrintAttempt::from_item(journal.items[0], "earlier"));
    EXPECT_EQ(live_events::begin_submission(journal, 0, 2), 1u);
    EXPECT_FALSE(journal.config);
    EXPECT_NE(journal.attempts[0].id, journal.attempts[1].id);
}

}  // namespace
