/*
 * Starts coroutines on an AsyncRuntime from the test thread and checks on which threads their work
 * runs and what comes back. A task hands a callable to run_blocking, is suspended while the
 * callable runs on another thread, and resumes on a worker with the result. Several tests use a
 * single worker on purpose: a thread id then identifies the worker, and a blocked worker shows up
 * as a task that does not finish.
 */
#include "platform/async_runtime.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using platform::AsyncRuntime;
using platform::run_blocking;
using platform::Task;

// Blocks the calling thread, so it is for the test thread and not for a coroutine, which would
// hold up its own worker. An exception of the task comes out of get(); a task that hangs ends in
// an exception after 10 seconds.
template <class T>
T await_from_test(AsyncRuntime& runtime, Task<T> task) {
    auto future = asio::co_spawn(runtime.executor(), std::move(task), asio::use_future);
    if (future.wait_for(10s) != std::future_status::ready)
        throw std::runtime_error("the task did not finish");
    return future.get();
}

struct Threads {
    std::thread::id before;
    std::thread::id job;
    std::thread::id after;
};

TEST(AsyncRuntime, BlockingJobRunsOnThePoolAndResumesOnTheWorker) {
    AsyncRuntime runtime(1, 2);
    auto task = [&]() -> Task<Threads> {
        Threads seen;
        seen.before = std::this_thread::get_id();
        auto job = co_await run_blocking(runtime, [] { return std::this_thread::get_id(); });
        seen.job = *job;
        seen.after = std::this_thread::get_id();
        co_return seen;
    };
    Threads seen = await_from_test(runtime, task());
    EXPECT_NE(seen.job, seen.before);
    EXPECT_EQ(seen.after, seen.before);  // one worker: resuming on it means this very thread
}

TEST(AsyncRuntime, BlockingJobLeavesTheOnlyWorkerFree) {
    AsyncRuntime runtime(1, 1);
    std::promise<void> opened;
    auto gate = opened.get_future().share();
    auto waiting_job = [&]() -> Task<bool> {
        // Holds its own copy of the shared future. Were it run on the only worker, the opener
        // could not start, the wait would time out and the job would answer false.
        auto job = [gate] { return gate.wait_for(10s) == std::future_status::ready; };
        auto waited = co_await run_blocking(runtime, std::move(job));
        co_return *waited;
    };
    auto job = asio::co_spawn(runtime.executor(), waiting_job(), asio::use_future);
    auto opener = [&]() -> Task<void> {
        opened.set_value();
        co_return;
    };
    // Started after the job, so it finishes only if the worker was given back while the job is
    // still waiting.
    await_from_test(runtime, opener());
    ASSERT_EQ(job.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(job.get());
}

// A plain value is wrapped in a Result, a Result is passed on without being nested, a job without
// a value gives a Status, and an exception becomes an error text with a fixed beginning instead of
// reaching the coroutine.
TEST(AsyncRuntime, BlockingJobAnswersItsValueItsOwnErrorOrTheFailureText) {
    AsyncRuntime runtime(1, 1);
    auto task = [&]() -> Task<std::string> {
        Result<int> plain = co_await run_blocking(runtime, [] { return 42; });
        Result<int> refused =
            co_await run_blocking(runtime, []() -> Result<int> { return fail("No printer."); });
        Status nothing = co_await run_blocking(runtime, [] {});
        Result<int> thrown = co_await run_blocking(
            runtime, []() -> int { throw std::runtime_error("spooler vanished"); });
        co_return std::to_string(*plain) + "|" + refused.error() + "|" +
            (nothing.ok() ? "ok" : "failed") + "|" + thrown.error();
    };
    EXPECT_EQ(await_from_test(runtime, task()),
              "42|No printer.|ok|The background task failed: spooler vanished");
}

// A job is an ordinary value: what it holds is released once the job is done, no sooner or later
// (given a named job; see run_blocking).
TEST(AsyncRuntime, BlockingJobReleasesWhatItHolds) {
    AsyncRuntime runtime(1, 1);
    auto held = std::make_shared<int>(5);
    auto task = [&]() -> Task<int> {
        auto job = [held] { return *held + 1; };
        auto seen = co_await run_blocking(runtime, std::move(job));
        co_return *seen;
    };
    EXPECT_EQ(await_from_test(runtime, task()), 6);
    // Only the test's own pointer is left: the copy captured by the job, and any it was moved
    // into, are gone by the time the task has finished.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(AsyncRuntime, SpawnedTaskRunsOnAWorker) {
    AsyncRuntime runtime(2, 1);
    // spawn() hands back no future here, so the task reports through a promise, which keeps the
    // value even if it is set before get_future() is called.
    std::promise<std::thread::id> ran;
    auto task = [&]() -> Task<void> {
        ran.set_value(std::this_thread::get_id());
        co_return;
    };
    runtime.spawn(task());
    auto future = ran.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

}  // namespace
