// The run time's clock: the manual clock a test moves on itself, whose waits end exactly when it
// reaches their time, and the steady clock the application runs on.
#include "platform/async_clock.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using platform::AsyncRuntime;
using platform::ManualClock;
using platform::Task;

struct ManualRun {
    ManualClock* clock;
    AsyncRuntime runtime;
    static std::unique_ptr<ManualRun> make() {
        auto owned = std::make_unique<ManualClock>();
        ManualClock* clock = owned.get();
        return std::unique_ptr<ManualRun>(
            new ManualRun{clock, AsyncRuntime(std::move(owned), 2, 1)});
    }
};

Task<void> wait_on(platform::AsyncClock& clock, std::chrono::milliseconds span) {
    co_await clock.wait_for(span);
}

Task<void> wait_until(platform::AsyncClock& clock, platform::AsyncClock::TimePoint due) {
    co_await clock.wait_until(due);
}

std::future<void> wait_for(AsyncRuntime& runtime, std::chrono::milliseconds span) {
    return asio::co_spawn(runtime.executor(), wait_on(runtime.clock(), span), asio::use_future);
}

// Measured from the clock's time now, whenever the task gets to wait.
std::future<void> wait_from_now(AsyncRuntime& runtime, std::chrono::milliseconds span) {
    const auto due = runtime.clock().now() + span;
    return asio::co_spawn(runtime.executor(), wait_until(runtime.clock(), due), asio::use_future);
}

TEST(ManualClock, AWaitEndsWhenTheClockReachesItsTimeAndNotBefore) {
    // waited, then the advances in order and whether the wait has ended after each
    struct Row {
        std::chrono::milliseconds wait;
        std::vector<std::pair<std::chrono::milliseconds, bool>> steps;
    };
    const std::vector<Row> rows{
        {65s, {{64s, false}, {999ms, false}, {1ms, true}}},
        {65s, {{65s, true}}},
        {65s, {{10min, true}}},
        {250ms, {{0ms, false}, {250ms, true}}},
        {0ms, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wait.count());
        auto run = ManualRun::make();
        const auto start = run->clock->now();
        std::future<void> waited = wait_from_now(run->runtime, row.wait);
        std::chrono::milliseconds advanced{0};
        for (const auto& [step, ended] : row.steps) {
            run->clock->advance(step);
            advanced += step;
            const auto limit = ended ? 10s : 200ms;
            EXPECT_EQ(waited.wait_for(limit) == std::future_status::ready, ended)
                << advanced.count();
        }
        EXPECT_EQ(waited.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(run->clock->now() - start, advanced);
    }
}

TEST(ManualClock, OneAdvanceEndsEveryWaitDueByThenAndNoLaterOne) {
    auto run = ManualRun::make();
    std::future<void> early = wait_from_now(run->runtime, 1s);
    std::future<void> due = wait_from_now(run->runtime, 5s);
    std::future<void> late = wait_from_now(run->runtime, 6s);
    run->clock->advance(5s);
    EXPECT_EQ(early.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(due.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(late.wait_for(200ms), std::future_status::timeout);
    run->clock->advance(1s);
    EXPECT_EQ(late.wait_for(10s), std::future_status::ready);
}

// The run time ends with a wait still held, as the test host does at the end of its input.
TEST(ManualClock, ARunTimeEndsWithAWaitStillHeld) {
    auto run = ManualRun::make();
    run->runtime.spawn(wait_on(run->runtime.clock(), 1h));
    run->clock->advance(1s);
    run.reset();
    SUCCEED();
}

TEST(SteadyAsyncClock, AWaitTakesItsTimeOnTheSteadyClock) {
    AsyncRuntime runtime(1, 1);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_LE(runtime.clock().now() - started, 1s);
    std::future<void> waited = wait_for(runtime, 100ms);
    ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    EXPECT_GE(runtime.clock().now() - started, 100ms);
}

}  // namespace
