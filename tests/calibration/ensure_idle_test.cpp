/*
 * Runs calibration::ensure_idle against a FixedSources object loaded from a table row, then
 * compares two things: the text it answers and the list of questions it asked. Because the list is
 * compared exactly, a row fails when a source is asked out of turn or after an earlier one has
 * already refused. The sources are asked from automation through live events to the Assistant.
 */
#include "calibration/ensure_idle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string automation_text = "Stop automated printing before changing its configuration.";
const std::string sources_text = "Stop monitoring and Assistant before calibration tests.";

// Job sources with fixed answers that note which questions were asked, in order.
class FixedSources : public calibration::JobSources {
  public:
    bool automation_running = false;
    bool live_events = false;
    Result<json::Tree> assistant = json::Tree{{"running", false}};
    // Mutable because the overridden queries are const and still have to log their call.
    mutable std::vector<std::string> asked;

    Status automation_inactive() const override {
        asked.push_back("automation");
        if (automation_running)
            return fail(automation_text);
        return {};
    }
    bool live_events_running() const override {
        asked.push_back("live events");
        return live_events;
    }
    Result<json::Tree> assistant_status() const override {
        asked.push_back("assistant");
        return assistant;
    }
};

TEST(EnsureIdle, AsksTheSourcesInOrderAndAnswersTheFirstRefusal) {
    using Asked = std::vector<std::string>;
    // Also expected when the Assistant is the one that refuses, since it is asked last.
    const Asked all = {"automation", "live events", "assistant"};
    struct Case {
        const char* name;
        bool automation;
        bool live_events;
        // A boolean true under "running" blocks calibration; the text "true", the number 1, a
        // missing member and a null status count as idle. A failed status is not idle: its own
        // error text is passed on.
        Result<json::Tree> assistant;
        std::string expected;
        Asked asked;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"nothing runs", false, false, json::Tree{{"running", false}}, "ok", all},
        {"everything runs", true, true, json::Tree{{"running", true}}, automation_text, {"automation"}},
        {"live events and Assistant", false, true, json::Tree{{"running", true}}, sources_text, {"automation", "live events"}},
        {"only the Assistant", false, false, json::Tree{{"running", true}, {"port", 8443}}, sources_text, all},
        {"running as text", false, false, json::Tree{{"running", "true"}}, "ok", all},
        {"running as a number", false, false, json::Tree{{"running", 1}}, "ok", all},
        {"status without the member", false, false, json::Tree::object(), "ok", all},
        {"status that is not an object", false, false, json::Tree(nullptr), "ok", all},
        {"status unreadable", false, false, fail("The Assistant runtime is not available."), "The Assistant runtime is not available.", all},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FixedSources sources;
        sources.automation_running = row.automation;
        sources.live_events = row.live_events;
        sources.assistant = row.assistant;
        const Status idle = calibration::ensure_idle(sources);
        // Folds success into "ok" so that one column covers both outcomes.
        EXPECT_EQ(idle ? "ok" : idle.error(), row.expected);
        EXPECT_EQ(sources.asked, row.asked);
    }
}

}  // namespace
