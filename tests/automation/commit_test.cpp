// A commit with each step of the journal's write failing in turn: the file is the old journal or
// the new one, never anything else, and a failed save leaves the published state as it was.
#include "automation/commit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failing_files.hpp"
#include "scratch.hpp"

namespace {

using automation_test::FailingFiles;
using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::Step;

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
    const std::string old_bytes = read_file(data / "automation.json");
    automation::Controller controller(data);
    const std::string published = json::to_compact(controller.state());

    automation::Journal next = with_config("/hot/new");
    next.next_printer = 0;
    for (const Step step :
         {Step::CreateNew, Step::WriteAll, Step::Flush, Step::Close, Step::Replace}) {
        FailingFiles files(step);
        const Status committed = automation::commit(files, data, next, controller);
        EXPECT_EQ(committed.error(), "Could not save app data: Input/output error (os error 5)")
            << step_name(step);
        EXPECT_EQ(read_file(data / "automation.json"), old_bytes) << step_name(step);
        EXPECT_EQ(json::to_compact(controller.state()), published) << step_name(step);
        EXPECT_EQ(names_in(data), (std::vector<std::string>{"automation.json", "automation.lock"}))
            << step_name(step);
    }

    FailingFiles files(std::nullopt);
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
