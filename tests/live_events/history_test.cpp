// The print history: the attempts a real run of the same account and source published, else the
// newest of the "printing" journal on disk, the last appended first.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "live_events/history.hpp"
#include "live_events/journal_fixture.hpp"
#include "support/temp_folder.hpp"

namespace {

using live_events::PrintAttempt;
using live_events::View;
using Source = events_api::Source;

// Covers the two places print history comes from: the attempts in a running watch's view, and the
// journal saved in a folder. published_attempts gives a value only when the view matches the
// connection, and an empty optional tells the caller to look elsewhere. stored_attempts reads from
// disk and can fail with a text. The id "attempt-published" marks answers that came from the view.
View watching(bool simulate, std::optional<std::uint64_t> account, Source source) {
    View view;
    view.running = true;
    view.simulate = simulate;
    view.account_id = account;
    view.source = source;
    view.attempts = {journal_fixture::attempt(journal_fixture::item("ev-1", "1", "submitted"),
                                              "attempt-published", "submitted")};
    return view;
}

TEST(History, OnlyARealRunOfTheSameAccountAndSourceAnswersFromTheView) {
    const live_events::Connection ada{.account = 7, .auth = nullptr, .source = Source::Corvanta};
    struct Case {
        std::string name;
        View view;
        bool published;
    };
    // Everything but the running flag matches the connection, so that flag alone must cause the
    // refusal.
    View stopped = watching(false, 7, Source::Corvanta);
    stopped.running = false;
    const std::vector<Case> cases{
        {"a real run for the account", watching(false, 7, Source::Corvanta), true},
        {"a dry run", watching(true, 7, Source::Corvanta), false},
        {"another account", watching(false, 8, Source::Corvanta), false},
        {"no account", watching(false, std::nullopt, Source::Corvanta), false},
        {"the other source", watching(false, 7, Source::Emulator), false},
        {"not running", stopped, false},
    };
    for (const Case& row : cases) {
        const auto answer = live_events::published_attempts(row.view, ada);
        // A mismatch ends the test here, before the answer is looked into.
        ASSERT_EQ(answer.has_value(), row.published) << row.name;
        if (answer) {
            ASSERT_EQ(answer->size(), 1u);
            EXPECT_EQ(answer->at(0).id, "attempt-published");
        }
    }
}

TEST(History, TheNewestTwoHundredOfTheJournalTheLastAppendedFirst) {
    testing_support::TempFolder folder;
    // A folder without a journal is an empty history, not an error.
    EXPECT_EQ(live_events::stored_attempts(folder.path())->size(), 0u);

    live_events::Journal journal;
    const live_events::Item sheet = journal_fixture::item("ev-1", "1", "submitted");
    journal.items = {sheet};
    // Ids run from 0 to 249 in the order appended. Keeping the newest 200 and reversing them gives
    // 249 first and 50 last.
    for (int i = 0; i < 250; ++i)
        journal.attempts.push_back(
            journal_fixture::attempt(sheet, "attempt-" + std::to_string(i), "submitted"));
    ASSERT_TRUE(journal.save(folder.path()));
    const auto answer = live_events::stored_attempts(folder.path());
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->size(), 200u);
    EXPECT_EQ(answer->front().id, "attempt-249");
    EXPECT_EQ(answer->back().id, "attempt-50");

    // The JSON is cut off in the middle of an array. It must be reported as damage, since an empty
    // list would look the same as having no history.
    testing_support::write_file(folder.path() / "print-attempts.json", "[1,");
    const auto damaged = live_events::stored_attempts(folder.path());
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), "Print history is damaged; preserved for review.");
}

}  // namespace
