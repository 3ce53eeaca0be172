// The test host's clock request: only with a manual clock, only under its own name, and only with
// a whole number of milliseconds.
#include "main/test_host_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Hands requests straight to the clock handler and looks at both the answer and the clock. The
// answer has two layers: an empty optional means the request is not for the clock, while a filled
// one holds either a value or an error text. Here 65,000 ms have to move the clock on by exactly
// 65 s.
TEST(TestHostClock, AdvanceClockMovesTheManualClockOnAndAnswersNull) {
    platform::ManualClock clock;
    const auto start = clock.now();
    const auto answer =
        app::answer_clock_request(&clock, {"advance_clock", {{"milliseconds", 65'000}}});
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(*answer) << answer->error();
    EXPECT_EQ((*answer)->text(), "null");
    EXPECT_EQ(clock.now() - start, 65s);
}

// Either condition is enough to decline: no manual clock, although the name fits, or another name,
// although there is a clock.
TEST(TestHostClock, OtherRequestsAndHostsWithoutAManualClockAreLeftToTheHandler) {
    platform::ManualClock clock;
    EXPECT_FALSE(app::answer_clock_request(nullptr, {"advance_clock", {{"milliseconds", 1}}}));
    EXPECT_FALSE(app::answer_clock_request(&clock, {"live_events_list", nlohmann::json::object()}));
}

TEST(TestHostClock, AnAdvanceWithoutWholeMillisecondsIsRefusedAndMovesNothing) {
    // The cases are a missing, a negative, a fractional and a quoted number, and arguments that
    // are not an object at all.
    for (const nlohmann::json& arguments :
         {nlohmann::json::object(), nlohmann::json{{"milliseconds", -1}},
          nlohmann::json{{"milliseconds", 1.5}}, nlohmann::json{{"milliseconds", "10"}},
          nlohmann::json::array()}) {
        platform::ManualClock clock;
        const auto start = clock.now();
        const auto answer = app::answer_clock_request(&clock, {"advance_clock", arguments});
        // A bad advance is still claimed and answered with an error; an empty optional would pass
        // it on as if it were some other command.
        ASSERT_TRUE(answer.has_value()) << arguments.dump();
        EXPECT_EQ(answer->error(), "advance_clock needs \"milliseconds\", a whole number from 0")
            << arguments.dump();
        EXPECT_EQ(clock.now(), start);
    }
}

}  // namespace
