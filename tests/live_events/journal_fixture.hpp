/*
 * Damaged and crashed journals start from one sound journal, so a case differs from a loadable one
 * just by its own change. A load failure can be made in two stages: write_load_failure changes the
 * records in memory, saves them, then edits the text of the saved files for damage that records
 * cannot express. Repairs need just the first stage, because a crashed state is still a
 * well-formed journal. The cases address items and attempts by position, so the order set up in
 * sound_journal is part of the contract of both tables. The tables hold functions, and the tests
 * run them against a fresh journal for each case.
 */
#pragma once
// Journal fixtures shared by the unit and host tests: a sound journal of two items and one
// attempt, the damaged files every load must refuse, and the crashed states a load repairs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live_events/journal.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"

namespace journal_fixture {

using live_events::Item;
using live_events::Journal;
using live_events::PrintAttempt;
using testing_support::read_file;
using testing_support::write_file;

// The key is computed from the same two ids that the item and its sheet store, because a load
// refuses an item whose key does not belong to its ids. The sheet's digest and its size of 1 byte
// both describe the text "x". Its 2 copies are what the repair of a submitted item without an
// attempt is later checked against. The message stays the same whatever status is passed.
inline Item item(std::string event_id, std::string sheet_id, std::string status) {
    live_events::Sheet sheet{sheet_id, "sheet.pdf", platform::sha256_hex(std::string_view("x")),
                             1,        2,           std::nullopt,
                             false};
    Item made;
    made.key = live_events::key(event_id, sheet_id);
    made.event_id = event_id;
    made.sheet = sheet;
    made.status = std::move(status);
    made.message = "Waiting for download and size check.";
    made.preset_name = "Front desk";
    made.created_at = 1700000000000;
    return made;
}

// The fields that tie the attempt to its sheet come from the item through from_item; status and
// message are then overwritten, so the attempt may have another status than its item.
inline PrintAttempt attempt(const Item& of, std::string id, std::string status) {
    PrintAttempt made = PrintAttempt::from_item(of, std::move(id));
    made.status = std::move(status);
    made.message = "Submitting to the system print queue.";
    return made;
}

// A journal with one queued item and one failed attempt of another sheet, valid as it is.
inline Journal sound_journal() {
    Journal journal;
    // Position 0 is the queued item without an attempt and position 1 the failed item that has
    // one. The change functions below rely on this, so a new item belongs at the end.
    journal.items = {item("ev-1", "1", "queued"), item("ev-1", "2", "failed")};
    // Built from the item already in the journal, so the attempt's source key matches an existing
    // item.
    journal.attempts = {attempt(journal.items[1], "attempt-1", "failed")};
    journal.watched = {"ev-1"};
    journal.config.emplace();
    journal.config->event = "ev-1";
    journal.config->preset = "p1";
    return journal;
}

// Changes the first occurrence alone. In a saved journal that makes "version": 1 the one at the
// top of the file.
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A missing pattern has already failed the test above, but EXPECT does not stop it, and
    // replace at npos would throw std::out_of_range. The text then goes back unchanged.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// One damaged journal. The change function must be callable, while the two text edits may be left
// empty and are then skipped.
struct LoadFailure {
    std::string name;
    std::function<void(Journal&)> change;
    // Edits of the saved files' text, for what the records cannot hold.
    std::function<std::string(std::string)> edit_journal;
    std::function<std::string(std::string)> edit_attempts;
    // The complete error text of the load, compared for equality and not as a fragment.
    std::string text;
};

// Each damaged journal with the text its load answers.
inline std::vector<LoadFailure> load_failures() {
    // A function that does nothing stands in for "no change", since write_load_failure calls it
    // without a test and calling an empty std::function throws.
    const auto none = [](Journal&) {};
    const std::string invalid_queue = "Invalid event queue; preserved for review.";
    const std::string invalid_history = "Invalid print-attempt history; preserved for review.";
    return {
        {"not JSON",
         none,
         [](std::string) { return std::string("{\"version\": 1, "); },
         {},
         "Event queue is damaged; preserved for review."},
        {"no items",
         none,
         [](std::string text) { return replaced(text, "\"items\"", "\"things\""); },
         {},
         "Event queue is damaged; preserved for review."},
        {"a key twice",
         none,
         [](std::string text) { return replaced(text, "{\n", "{\n  \"version\": 1,\n"); },
         {},
         "Event queue is damaged; preserved for review."},
        {"version 2",
         none,
         [](std::string text) { return replaced(text, "\"version\": 1", "\"version\": 2"); },
         {},
         "Unsupported event queue version."},
        {"history version 2",
         none,
         {},
         [](std::string text) { return replaced(text, "\"version\": 1", "\"version\": 2"); },
         "Unsupported print history version."},
        {"history not JSON",
         none,
         {},
         [](std::string) { return std::string("[1,"); },
         "Print history is damaged; preserved for review."},
        {"key not the digest of its ids",
         [](Journal& j) { j.items[0].key = std::string(64, 'a'); },
         {},
         {},
         invalid_queue},
        {"key of a path",
         [](Journal& j) { j.items[0].key = "../../state"; },
         {},
         {},
         invalid_queue},
        {"two items with one key",
         [](Journal& j) { j.items.push_back(j.items[0]); },
         {},
         {},
         invalid_queue},
        {"status outside the seven",
         [](Journal& j) { j.items[0].status = "printing"; },
         {},
         {},
         invalid_queue},
        {"item event id with a dot",
         [](Journal& j) { j.items[0].event_id = "ev.1"; },
         {},
         {},
         "Invalid preset identifier."},
        {"item sheet of 0 copies",
         [](Journal& j) { j.items[0].sheet.copies = 0; },
         {},
         {},
         "Invalid ready sheet metadata."},
        {"21 configured events",
         [](Journal& j) {
             // The ids ev-0 to ev-20 all differ, so the case breaks the limit of 20 and not the
             // rule against repeated events.
             for (int n = 0; n < 21; ++n)
                 j.config->event_list.push_back("ev-" + std::to_string(n));
         },
         {},
         {},
         "Choose between one and 20 events."},
        {"configured event twice",
         [](Journal& j) {
             // Two events are within the allowed count, which leaves the repetition as the reason
             // for the refusal.
             j.config->event_list = {"a", "a"};
         },
         {},
         {},
         "Choose each event only once."},
        {"attempt id with a dot",
         [](Journal& j) { j.attempts[0].id = "attempt.1"; },
         {},
         {},
         "Invalid preset identifier."},
        {"two attempts with one id",
         [](Journal& j) { j.attempts.push_back(j.attempts[0]); },
         {},
         {},
         invalid_history},
        {"attempt copies 0", [](Journal& j) { j.attempts[0].copies = 0; }, {}, {}, invalid_history},
        {"attempt copies 100",
         [](Journal& j) { j.attempts[0].copies = 100; },
         {},
         {},
         invalid_history},
        {"attempt simulated",
         [](Journal& j) { j.attempts[0].status = "simulated"; },
         {},
         {},
         invalid_history},
        {"attempt queued",
         [](Journal& j) { j.attempts[0].status = "queued"; },
         {},
         {},
         invalid_history},
        {"attempt of another sheet's key",
         [](Journal& j) { j.attempts[0].source_key = j.items[0].key; },
         {},
         {},
         invalid_history},
    };
}

// Saves the sound journal with the failure's change into `folder` and edits the saved files.
inline void write_load_failure(const std::filesystem::path& folder, const LoadFailure& failure) {
    // The order matters: the records are changed before the save so that the damage reaches the
    // files, and the text is edited afterwards because a save would write over it.
    Journal journal = sound_journal();
    failure.change(journal);
    // The save has to accept damaged records, as refusing them is expected of the load. A failed
    // ASSERT leaves just this helper, and the calling test runs on.
    ASSERT_TRUE(journal.save(folder).ok());
    const auto journal_path = folder / "live-events.json";
    const auto attempts_path = folder / "print-attempts.json";
    if (failure.edit_journal)
        write_file(journal_path, failure.edit_journal(read_file(journal_path)));
    if (failure.edit_attempts)
        write_file(attempts_path, failure.edit_attempts(read_file(attempts_path)));
}

// One crashed state. The check must hold on a first load and also on a load of the files saved
// after the repair, so it may not depend on the repair having just happened.
struct Repair {
    std::string name;
    std::function<void(Journal&)> change;
    std::function<void(const Journal&)> check;
};

// Each crashed state of the sound journal with what its load repairs.
inline std::vector<Repair> repairs() {
    return {
        {"submitting item and attempt",
         [](Journal& j) {
             j.items[0].status = "submitting";
             // Appended behind attempt-1, so the interrupted attempt is found at position 1 by the
             // check.
             j.attempts.push_back(attempt(j.items[0], "attempt-2", "submitting"));
         },
         [](const Journal& j) {
             // Item and attempt both end as uncertain, but their messages differ in wording:
             // "manually" for the item, "deliberately" for the attempt.
             EXPECT_EQ(j.items[0].status, "uncertain");
             EXPECT_EQ(j.items[0].message,
                       "Submission interrupted. Check the system print queue before manually "
                       "reprinting; no automatic retry.");
             EXPECT_EQ(j.attempts[1].status, "uncertain");
             EXPECT_EQ(j.attempts[1].message,
                       "Submission interrupted. Check the system print queue before "
                       "deliberately reprinting; no automatic retry.");
         }},
        {"queued item with a submitted attempt",
         [](Journal& j) { j.attempts.push_back(attempt(j.items[0], "attempt-2", "submitted")); },
         [](const Journal& j) {
             // The item was still queued, which would allow it to be printed again; the submitted
             // attempt alone has to turn it to uncertain.
             EXPECT_EQ(j.items[0].status, "uncertain");
             EXPECT_EQ(j.items[0].message,
                       "An earlier submission receipt exists. Check the system print queue; no "
                       "automatic retry.");
         }},
        {"queued item with an attempt left submitting",
         [](Journal& j) { j.attempts.push_back(attempt(j.items[0], "attempt-2", "submitting")); },
         [](const Journal& j) { EXPECT_EQ(j.items[0].status, "uncertain"); }},
        {"submitted item without attempt", [](Journal& j) { j.items[0].status = "submitted"; },
         [](const Journal& j) {
             // Stops before position 1 is read if no attempt was added. The count of exactly 2
             // also shows, on a second load, that the repair did not add another one.
             ASSERT_EQ(j.attempts.size(), 2u);
             const PrintAttempt& legacy = j.attempts[1];
             // The id is derived from the item's key, and the 2 copies come from the sheet made by
             // item().
             EXPECT_EQ(legacy.id, "legacy-" + j.items[0].key);
             EXPECT_EQ(legacy.source_key, j.items[0].key);
             EXPECT_EQ(legacy.status, "submitted");
             EXPECT_EQ(legacy.copies, 2u);
             EXPECT_EQ(j.items[0].status, "submitted");
         }},
    };
}

// Moves the saved history into the journal's legacy "attempts" key and removes the history file;
// answers the history file's text as it was.
inline std::string move_history_into_legacy_key(const std::filesystem::path& folder) {
    // Read before anything is changed, because the file is removed at the end and its text is the
    // return value.
    const std::string history = read_file(folder / "print-attempts.json");
    const auto items_at = history.find("\"items\": ");
    // The list starts after the 9 characters of "items": with its space and ends before the
    // closing newline and brace, which are the 2 characters taken off. For an empty history of 33
    // characters the label is at 20, so substr(29, 2) gives []. This depends on the exact layout
    // that save writes, with nothing after the last brace.
    const std::string list = history.substr(items_at + 9, history.size() - items_at - 9 - 2);
    std::string legacy = read_file(folder / "live-events.json");
    legacy = replaced(legacy, "\"watched\"", "\"attempts\": " + list + ",\n  \"watched\"");
    write_file(folder / "live-events.json", legacy);
    // The history file has to go, since an existing one takes precedence over the legacy key.
    std::filesystem::remove(folder / "print-attempts.json");
    return history;
}

}  // namespace journal_fixture
