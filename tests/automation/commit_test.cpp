// A commit with each step of the journal's write failing in turn: the file is the old journal or
// the new one, never anything else, and a failed save leaves the published state as it was.
#include "automation/commit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch.hpp"
#include "support/file_system_double.hpp"

namespace {

using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using testing_support::file_call_name;
using testing_support::FileCall;
using testing_support::FileSystemDouble;

// Each commit here is judged by three readings: the bytes of automation.json, the controller's
// published state as compact JSON, and the names left in the data folder. The first test saves a
// journal, builds the controller from that folder, then offers one changed journal to commit with
// a different file step failing each round, and at last with no step failing. The second test
// commits a long journal and reads only what the controller publishes. Both start from
// with_config, whose incoming folder tells the journals apart.
automation::Journal with_config(const std::string& incoming) {
    automation::Journal journal;
    journal.config = automation::AutomationConfig{.preset_id = "p1",
                                                  .preset_ids = {},
                                                  .incoming_folder = incoming,
                                                  .sent_folder = "/hot/sent",
                                                  .include_existing = true};
    journal.rotation_ids = {"p1"};
    return journal;
}

TEST(Commit, EachFailingStepLeavesTheOldJournalAndTheStateAsTheyWere) {
    Scratch scratch;
    const std::filesystem::path data = scratch.folder("data");
    ASSERT_TRUE(with_config("/hot/old").save(data));
    // The reference bytes come from a real save, so the later comparisons are with what is on disk
    // and not with a second serialisation.
    const std::string old_bytes = read_file(data / "automation.json");
    automation::Controller controller(data);
    const std::string published = json::to_compact(controller.state());

    automation::Journal next = with_config("/hot/new");
    next.next_printer = 0;
    for (const FileCall step : {FileCall::CreateNew, FileCall::WriteAll, FileCall::Flush,
                                FileCall::Close, FileCall::Replace}) {
        // A fresh double for each round means exactly one step fails per commit. The data folder
        // and the controller carry over, so damage from one round would also show in the rounds
        // after it.
        FileSystemDouble files({.call = step});
        const Status committed = automation::commit(files, data, next, controller);
        EXPECT_EQ(committed.error(), "Could not save app data: Input/output error (os error 5)")
            << file_call_name(step);
        EXPECT_EQ(read_file(data / "automation.json"), old_bytes) << file_call_name(step);
        EXPECT_EQ(json::to_compact(controller.state()), published) << file_call_name(step);
        // The whole listing is compared, so a temporary file left behind by a failed step fails
        // the test even when automation.json itself is intact.
        EXPECT_EQ(names_in(data), (std::vector<std::string>{"automation.json", "automation.lock"}))
            << file_call_name(step);
    }

    FileSystemDouble files;
    // The same journal that was refused five times is now accepted, which shows that the earlier
    // refusals came from the failing steps and not from its content.
    ASSERT_TRUE(automation::commit(files, data, next, controller));
    EXPECT_EQ(read_file(data / "automation.json"), json::to_pretty(next));
    ASSERT_TRUE(controller.state().config);
    EXPECT_EQ(controller.state().config->incoming_folder, "/hot/new");
}

TEST(Commit, PublishesTheNewestHundredEntriesNewestFirst) {
    Scratch scratch;
    const std::filesystem::path data = scratch.folder("data");
    automation::Controller controller(data);
    automation::Journal journal = with_config("/hot/in");
    // Entries are appended oldest first, auto-0 to auto-100. With 101 of them and 100 published,
    // auto-0 is the one dropped, auto-100 comes first and auto-1 last.
    for (int i = 0; i < 101; ++i) {
        automation::Entry entry;
        entry.id = "auto-" + std::to_string(i);
        entry.source = "/hot/in/" + std::to_string(i) + ".png";
        entry.incoming_folder = "/hot/in";
        entry.sent_folder = "/hot/sent";
        journal.entries.push_back(entry);
    }
    journal.next_printer = 2;
    ASSERT_TRUE(automation::commit(data, journal, controller));
    const automation::AutomationState state = controller.state();
    ASSERT_EQ(state.activity.size(), 100u);
    EXPECT_EQ(state.activity.front().id, "auto-100");
    EXPECT_EQ(state.activity.back().id, "auto-1");
    EXPECT_EQ(state.next_printer, 2u);
}

}  // namespace
