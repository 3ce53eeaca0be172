// The automatic-check schedule on a clock the test moves: the first tick at once, the 30-minute
// grid, and a long check followed at once by one more.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "updates/schedule.hpp"

namespace {

using namespace std::chrono_literals;
using Duration = updates::AutomaticCheckSchedule::Duration;

struct Ticks {
    std::vector<Duration> checks;   // when each check started
    std::vector<Duration> skipped;  // ticks that found automatic updates off
};

// Waits take no time: the clock jumps to the due time. At the ticks numbered in `off`, automatic
// updates are off.
struct FakeClock {
    updates::Runtime& runtime;
    std::vector<std::size_t> off;
    Ticks& ticks;
    Duration time{0};
    std::size_t tick = 0;

    Duration now() const { return time; }
    platform::Task<void> wait_until(Duration due) {
        time = std::max(time, due);
        const bool on = std::find(off.begin(), off.end(), tick++) == off.end();
        if (!on)
            ticks.skipped.push_back(time);
        runtime.change_status([on](updates::Status& status) { status.automatic = on; });
        co_return;
    }
};

// Each check takes the next of `lengths` (the last repeats); the task stops after `count` checks.
Ticks run_schedule(std::vector<Duration> lengths, std::size_t count,
                   std::vector<std::size_t> off = {}) {
    updates::Status status;
    status.enabled = true;
    updates::Runtime runtime("/nonexistent", {}, status);
    Ticks ticks;
    FakeClock clock{runtime, std::move(off), ticks};
    std::function<platform::Task<void>()> check = [&]() -> platform::Task<void> {
        ticks.checks.push_back(clock.now());
        clock.time += lengths[std::min(ticks.checks.size(), lengths.size()) - 1];
        if (ticks.checks.size() == count)
            runtime.stopping = true;
        co_return;
    };
    boost::asio::io_context io;
    boost::asio::co_spawn(io, updates::automatic_checks(clock, runtime, check),
                          boost::asio::detached);
    io.run();
    return ticks;
}

TEST(UpdateSchedule, FirstTickAtOnceThenEveryThirtyMinutes) {
    EXPECT_EQ(run_schedule({1min}, 4).checks, (std::vector<Duration>{0min, 30min, 60min, 90min}));
}

TEST(UpdateSchedule, ASeventyMinuteCheckIsFollowedAtOnceAndThenByTheGrid) {
    EXPECT_EQ(run_schedule({70min, 1min}, 4).checks,
              (std::vector<Duration>{0min, 70min, 90min, 120min}));
}

TEST(UpdateSchedule, TicksWhileOffRunNoCheckAndTurningOnWaitsForTheNextTick) {
    const Ticks ticks = run_schedule({1min}, 2, {0, 1});
    EXPECT_EQ(ticks.skipped, (std::vector<Duration>{0min, 30min}));
    EXPECT_EQ(ticks.checks, (std::vector<Duration>{60min, 90min}));
}

}  // namespace
