// The idle refresh of the live-events view: lease, load, the one save of repairs, and the view
// taken from the journal's configuration.
#include "live_events/state_refresh.hpp"

#include <gtest/gtest.h>

#include "support/flock_holder.hpp"
#include "support/folder_files.hpp"
#include "support/temp_folder.hpp"

namespace {

using live_events::Journal;
using live_events::Runtime;
using testing_support::TempFolder;

// The single event "x" is deliberately not in the list, so a test can tell which field a value of
// the view came from. The turn 3 is larger than the group of two, which shows whether the view
// passes it on unchanged.
Journal configured_journal() {
    Journal journal;
    journal.config.emplace();
    journal.config->event = "x";
    journal.config->event_list = {"a", "b"};
    journal.config->preset = "p1";
    journal.config->presets = {"p1", "p2"};
    journal.config->next = 3;
    return journal;
}

TEST(StateRefresh, NoJournalGivesTheDefaultsAndWritesBothFiles) {
    TempFolder data;
    Runtime runtime;
    // This folder does not exist yet, so the refresh has to create it.
    const auto folder = data / "printing";
    const auto view = live_events::refresh_state(runtime, folder, events_api::Source::Corvanta);
    ASSERT_TRUE(view.ok()) << view.error();
    // Without a stored configuration the view reports a dry run; a stored one gives its own value,
    // as the next test shows.
    EXPECT_TRUE(view->simulate);
    EXPECT_FALSE(view->event_id || view->preset_id || view->error);
    EXPECT_TRUE(view->event_ids.empty() && view->preset_ids.empty() && view->items.empty());
    EXPECT_EQ(view->next_printer, 0u);
    const auto files = testing_support::files_below(folder);
    // The lock file and the two JSON files, one for the items and one for the attempts.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("live-events.lock"), "");
}

TEST(StateRefresh, TheConfigurationGivesTheEventsAndPresetsAndAnErrorStays) {
    TempFolder data;
    ASSERT_TRUE(configured_journal().save(data.path()).ok());
    Runtime runtime;
    // The last view of a run that is over. Because it is not marked running, the refresh goes to
    // the disk, yet it has to carry the error over.
    live_events::View ended;
    ended.error = "Monitoring stopped after an unconfirmed submission.";
    // Put there to be dropped: the per-event states of an ended run must not appear in the
    // refreshed view.
    ended.event_states = {{"a", std::nullopt, std::nullopt}};
    runtime.set_view(ended);
    const auto view =
        live_events::refresh_state(runtime, data.path(), events_api::Source::Corvanta);
    ASSERT_TRUE(view.ok()) << view.error();
    EXPECT_EQ(view->event_ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(view->preset_ids, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(view->event_id, "x");
    EXPECT_EQ(view->preset_id, "p1");
    EXPECT_EQ(view->next_printer, 3u);
    EXPECT_FALSE(view->simulate);
    EXPECT_TRUE(view->event_states.empty());
    EXPECT_EQ(view->error, ended.error);
}

TEST(StateRefresh, ALoadFailureLeavesTheFilesAndAnswersItsText) {
    TempFolder data;
    // The file is valid JSON with a version that is not supported. A refusal must leave it byte
    // for byte as it was.
    testing_support::write_file(data / "live-events.json", "{\"version\": 2, \"items\": []}");
    Runtime runtime;
    const auto view =
        live_events::refresh_state(runtime, data.path(), events_api::Source::Corvanta);
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error(), "Unsupported event queue version.");
    EXPECT_EQ(testing_support::read_file(data / "live-events.json"),
              "{\"version\": 2, \"items\": []}");
    // The attempts file would appear with a save, so its absence shows that the failed load ended
    // the refresh before anything was written.
    EXPECT_FALSE(std::filesystem::exists(data / "print-attempts.json"));
}

TEST(StateRefresh, AHolderElsewhereRefusesUntilItExits) {
    TempFolder data;
    const auto lock_path = data / "live-events.lock";
    testing_support::write_file(lock_path, "");
    testing_support::FlockHolder holder(lock_path);
    ASSERT_TRUE(holder.held());
    Runtime runtime;
    const auto refused =
        live_events::refresh_state(runtime, data.path(), events_api::Source::Corvanta);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Event watching is active in another app window or process.");
    // The lease is taken before the journal is touched, so a refused refresh creates no journal.
    EXPECT_FALSE(std::filesystem::exists(data / "live-events.json"));
    holder.release();
    // The same runtime is used again, so the earlier refusal must not stick to it.
    EXPECT_TRUE(
        live_events::refresh_state(runtime, data.path(), events_api::Source::Corvanta).ok());
    EXPECT_EQ(testing_support::read_file(lock_path), "");
}

TEST(StateRefresh, WhileWatchingRunsTheViewIsAnsweredAndNothingIsRead) {
    TempFolder data;
    Runtime runtime;
    live_events::View watching;
    // This flag alone turns the refresh into an answer from memory. Reading the disk here would
    // compete with the run that owns the journal.
    watching.running = true;
    watching.event_id = "live";
    runtime.set_view(watching);
    const auto view =
        live_events::refresh_state(runtime, data / "printing", events_api::Source::Corvanta);
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view->event_id, "live");
    // Not even the folder was made, so neither the lease nor the load was tried.
    EXPECT_FALSE(std::filesystem::exists(data / "printing"));
}

}  // namespace
