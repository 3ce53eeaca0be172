/*
 * Checks a lock with a fixed number of permits from two sides: the test thread takes and returns
 * permits with try_once and release, while coroutines on an AsyncRuntime queue in wait. Most tests
 * take the only permit first, let coroutines queue behind it, then release it and look at who was
 * admitted and how many permits are left. The coroutines refer to locals of the test, so a test
 * waits for their futures before it returns. A guard inside a coroutine is destroyed before that
 * coroutine's future becomes ready, so the permits can be counted as soon as the future is.
 */
#include "platform/async_lock.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/async_runtime.hpp"

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using platform::AsyncLock;
using platform::AsyncRuntime;
using platform::Task;

// An upper limit for a hung test only: a wait returns as soon as its future is ready, so a passing
// run does not spend this time.
constexpr auto kPatience = 10s;

// Suspends the caller and queues it again on its own executor, so that other coroutines get to run
// while the caller still holds its guard.
Task<void> yield_once() {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

// Only waits and leaves the result in the future, so get() can still be called afterwards for the
// value or the exception.
template <class T>
bool finishes(std::future<T>& future) {
    return future.wait_for(kPatience) == std::future_status::ready;
}

// Counts the holders inside the lock at this moment and the largest number seen at once; atomic
// because holders may run on several workers.
struct HolderCount {
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    void enter() {
        const int value = ++now;
        int seen = most.load();
        // Raises the maximum without losing a higher one. With value 2 and seen 1 it stores 2; if
        // another thread has stored 3 meanwhile, the exchange fails, seen becomes 3 and the loop
        // ends.
        while (value > seen && !most.compare_exchange_weak(seen, value)) {
        }
    }
    void leave() { --now; }
};

TEST(AsyncLock, AdmitsManyWaitersInArrivalOrder) {
    AsyncRuntime runtime(4, 1);
    AsyncLock lock;
    auto held = lock.try_once();
    ASSERT_TRUE(held);

    // The waiters start one after another on a strand, so each has queued before the next asks.
    auto arrivals = asio::make_strand(runtime.executor());
    std::mutex order_mutex;
    std::vector<int> order;
    HolderCount holders;
    auto waiter = [&](int index) -> Task<void> {
        AsyncLock::Guard guard = co_await lock.wait();
        holders.enter();
        {
            std::lock_guard hold(order_mutex);
            order.push_back(index);
        }
        // On a strand two waiters cannot overlap unless one suspends. Without this pause the
        // maximum would be 1 even if the lock admitted several at once.
        co_await yield_once();
        // Counted out before the guard is destroyed at the end of the body, so the next holder is
        // not counted while this one still is.
        holders.leave();
    };
    std::vector<std::future<void>> done;
    for (int i = 0; i < 50; ++i)
        done.push_back(asio::co_spawn(arrivals, waiter(i), asio::use_future));
    // A strand runs its work in order, so once this empty job has run, the 50 waiters before it
    // have reached the lock and queued.
    asio::post(arrivals, asio::use_future).get();

    held->release();
    for (auto& future : done)
        ASSERT_TRUE(finishes(future));

    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(holders.most.load(), 1);
}

// Twelve workers take a permit 50 times each, which makes 600 turns over 3 permits. Afterwards
// exactly three permits must be left: fewer means one was lost, more means one was made up.
TEST(AsyncLock, NeverAdmitsMoreHoldersThanPermits) {
    AsyncRuntime runtime(4, 1);
    AsyncLock lock(3);
    HolderCount holders;
    auto worker = [&]() -> Task<void> {
        for (int round = 0; round < 50; ++round) {
            AsyncLock::Guard guard = co_await lock.wait();
            holders.enter();
            co_await yield_once();
            holders.leave();
        }
    };
    std::vector<std::future<void>> done;
    for (int i = 0; i < 12; ++i)
        done.push_back(asio::co_spawn(runtime.executor(), worker(), asio::use_future));
    for (auto& future : done)
        ASSERT_TRUE(finishes(future));

    EXPECT_LE(holders.most.load(), 3);
    // Keeps the guards alive; a guard dropped at the end of its round would return its permit and
    // the fourth try would succeed.
    std::vector<AsyncLock::Guard> all;
    for (int i = 0; i < 3; ++i) {
        auto guard = lock.try_once();
        ASSERT_TRUE(guard) << "permit " << i << " was lost";
        all.push_back(std::move(*guard));
    }
    EXPECT_FALSE(lock.try_once());
}

TEST(AsyncLock, TryOnceGivesUpWhileHeld) {
    AsyncLock lock;
    auto first = lock.try_once();
    ASSERT_TRUE(first);
    EXPECT_FALSE(lock.try_once());
    first->release();
    EXPECT_TRUE(lock.try_once());
}

TEST(AsyncLock, IsNotReEnteredByItsHolder) {
    AsyncRuntime runtime(1, 1);
    AsyncLock lock;
    auto holder = [&]() -> Task<bool> {
        AsyncLock::Guard guard = co_await lock.wait();
        // Tried while the guard is still in scope. A second wait() here would suspend the very
        // coroutine that has to give the permit back.
        co_return lock.try_once().has_value();
    };
    auto again = asio::co_spawn(runtime.executor(), holder(), asio::use_future);
    ASSERT_TRUE(finishes(again));
    EXPECT_FALSE(again.get());
}

TEST(AsyncLock, ReleasedPermitGoesToTheFirstWaiterNotToALaterTry) {
    AsyncRuntime runtime(1, 1);
    AsyncLock lock;
    auto held = lock.try_once();
    ASSERT_TRUE(held);
    auto waiter = [&]() -> Task<void> { AsyncLock::Guard guard = co_await lock.wait(); };
    auto done = asio::co_spawn(runtime.executor(), waiter(), asio::use_future);
    asio::post(runtime.executor(), asio::use_future).get();  // the waiter has queued

    // Keep the only worker busy, so that the admitted waiter cannot run yet.
    std::promise<void> busy;
    std::promise<void> gate;
    asio::post(runtime.executor(), [&] {
        busy.set_value();
        gate.get_future().wait();
    });
    // Goes on only once the worker is inside the blocking job; a release before that could let the
    // waiter run and finish first.
    busy.get_future().wait();

    held->release();
    // The permit already belongs to the queued waiter, although it has not resumed, so a try must
    // not slip in between. The gate is opened only after this check.
    EXPECT_FALSE(lock.try_once());
    gate.set_value();
    ASSERT_TRUE(finishes(done));
    EXPECT_TRUE(lock.try_once());
}

TEST(AsyncLock, IsReleasedWhenItsHolderThrows) {
    AsyncRuntime runtime(2, 1);
    AsyncLock lock;
    auto held = lock.try_once();
    ASSERT_TRUE(held);
    auto thrower = [&]() -> Task<void> {
        AsyncLock::Guard guard = co_await lock.wait();
        throw std::runtime_error("print engine gone");
    };
    auto patient = [&]() -> Task<int> {
        AsyncLock::Guard guard = co_await lock.wait();
        co_return 7;
    };
    // With two workers either coroutine may queue first. The checks hold for both orders, since
    // the permit has to pass through the one that throws or come free after it.
    auto thrown = asio::co_spawn(runtime.executor(), thrower(), asio::use_future);
    auto next = asio::co_spawn(runtime.executor(), patient(), asio::use_future);

    held->release();
    ASSERT_TRUE(finishes(thrown));
    EXPECT_THROW(thrown.get(), std::runtime_error);
    ASSERT_TRUE(finishes(next));
    EXPECT_EQ(next.get(), 7);
    EXPECT_TRUE(lock.try_once());
}

TEST(AsyncLock, WaiterHoldsNoThread) {
    AsyncRuntime runtime(1, 1);  // one worker: a waiter that blocked it would stop everything
    AsyncLock lock;
    auto held = lock.try_once();
    ASSERT_TRUE(held);
    std::atomic<bool> waiting{false};
    std::atomic<bool> admitted{false};
    auto waiter = [&]() -> Task<void> {
        // Set before the wait, so the other coroutine, started later on the same single worker,
        // reads true only because this one has suspended in between.
        waiting = true;
        AsyncLock::Guard guard = co_await lock.wait();
        admitted = true;
    };
    auto other = [&]() -> Task<bool> { co_return waiting.load(); };
    auto waited = asio::co_spawn(runtime.executor(), waiter(), asio::use_future);
    auto ran = asio::co_spawn(runtime.executor(), other(), asio::use_future);

    ASSERT_TRUE(finishes(ran)) << "a waiting coroutine kept the only worker";
    EXPECT_TRUE(ran.get());
    EXPECT_FALSE(admitted);

    held->release();
    ASSERT_TRUE(finishes(waited));
    EXPECT_TRUE(admitted);
}

using namespace asio::experimental::awaitable_operators;

// Waits for the lock or for the timer, whichever comes first; true when the lock came first. Asio
// delivers a cancellation safely only within one strand, so callers run it on one.
Task<bool> wait_or_give_up(AsyncLock& lock, std::chrono::microseconds patience) {
    asio::steady_timer timer(co_await asio::this_coro::executor, patience);
    // The first to finish cancels the other. Index 0 is the lock's guard, which is destroyed with
    // outcome on return, so the caller is told who won but holds no permit.
    auto outcome = co_await (lock.wait() || timer.async_wait(asio::use_awaitable));
    co_return outcome.index() == 0;
}

TEST(AsyncLock, CancelledWaitReleasesNothingItDidNotTake) {
    AsyncRuntime runtime(2, 1);
    AsyncLock lock;
    auto held = lock.try_once();
    ASSERT_TRUE(held);

    auto impatient = asio::co_spawn(asio::make_strand(runtime.executor()),
                                    wait_or_give_up(lock, 20ms), asio::use_future);
    ASSERT_TRUE(finishes(impatient));
    EXPECT_FALSE(impatient.get());
    EXPECT_FALSE(lock.try_once()) << "the cancelled waiter released the holder's permit";

    auto patient = [&]() -> Task<void> { AsyncLock::Guard guard = co_await lock.wait(); };
    auto next = asio::co_spawn(runtime.executor(), patient(), asio::use_future);
    held->release();
    ASSERT_TRUE(finishes(next)) << "the cancelled waiter still blocks the queue";

    // Kept in a variable so that its permit stays taken: the next try can succeed only if the
    // cancelled wait had added a permit.
    auto only = lock.try_once();
    EXPECT_TRUE(only);
    EXPECT_FALSE(lock.try_once());
}

// Lets the timeout and the release fall close together in changing order. In round 1 the wait
// gives up after 1 µs and the release comes after about 7; in round 40 it is 40 against 30.
TEST(AsyncLock, CancelRacingARelease_LeavesExactlyOnePermit) {
    AsyncRuntime runtime(4, 1);
    AsyncLock lock;
    for (int round = 0; round < 200; ++round) {
        auto held = lock.try_once();
        ASSERT_TRUE(held);
        auto racer = asio::co_spawn(asio::make_strand(runtime.executor()),
                                    wait_or_give_up(lock, std::chrono::microseconds(round % 50)),
                                    asio::use_future);
        std::this_thread::sleep_for(std::chrono::microseconds((round * 7) % 50));
        held->release();
        ASSERT_TRUE(finishes(racer));
        // Either outcome is right, so the value is dropped; the call still rethrows an exception
        // from the racer.
        racer.get();

        // Released at the end of the round, which lets the next round take the permit again.
        auto free = lock.try_once();
        ASSERT_TRUE(free) << "round " << round << " lost the permit";
        EXPECT_FALSE(lock.try_once()) << "round " << round << " made a second permit";
    }
}

}  // namespace
