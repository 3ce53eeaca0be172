/*
 * Provides a clock that waits on Asio's steady timer and one that moves only when told to. The
 * manual clock turns each wait into a HeldWaiter, which hold() either resumes at once or files by
 * due time for advance() to collect. One mutex guards both the time and the held waits, and
 * waiters are resumed after it is released.
 */
#include "platform/async_clock.hpp"

#include <utility>
#include <vector>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace platform {

namespace asio = boost::asio;

namespace {

class SteadyAsyncClock final : public AsyncClock {
  public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    Task<void> wait_until(TimePoint due) override {
        // A timer, not a sleeping thread: a long pause must not hold a worker.
        asio::steady_timer timer(co_await asio::this_coro::executor, due);
        // An aborted timer reports here instead of throwing, so the wait simply ends, possibly
        // before `due`.
        boost::system::error_code ignored;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
};

}  // namespace

std::unique_ptr<AsyncClock> steady_async_clock() {
    return std::make_unique<SteadyAsyncClock>();
}

struct ManualClock::Waiter {
    virtual ~Waiter() = default;
    virtual void resume() = 0;
};

namespace {

// The awaiting task's completion, kept until its time comes.
template <class Handler, class Base>
struct HeldWaiter final : Base {
    explicit HeldWaiter(Handler held) : handler(std::move(held)) {}
    void resume() override {
        // Fetched before the handler is moved into the post. That move also means resume() works
        // only once.
        auto executor = asio::get_associated_executor(handler);
        asio::post(executor, std::move(handler));
    }
    Handler handler;
};

}  // namespace

ManualClock::ManualClock(TimePoint start) : now_(start) {}

// Waits still held go with the clock; the run time that owns it has stopped its workers by then.
ManualClock::~ManualClock() = default;

AsyncClock::TimePoint ManualClock::now() const {
    const std::lock_guard lock(mutex_);
    return now_;
}

Task<void> ManualClock::wait_until(TimePoint due) {
    // Waiter is private to ManualClock, so this member passes it to HeldWaiter as the base.
    auto initiation = [this, due](auto handler) {
        using Held = HeldWaiter<decltype(handler), Waiter>;
        hold(due, std::make_unique<Held>(std::move(handler)));
    };
    co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(initiation,
                                                                          asio::use_awaitable);
}

void ManualClock::hold(TimePoint due, std::unique_ptr<Waiter> waiter) {
    std::unique_lock lock(mutex_);
    // Comparing and storing share one lock; otherwise advance() could pass `due` in between and
    // leave the wait behind.
    if (due > now_) {
        waiting_.emplace(due, std::move(waiter));
        return;
    }
    lock.unlock();
    waiter->resume();
}

void ManualClock::advance(Duration span) {
    std::vector<std::unique_ptr<Waiter>> due;
    {
        const std::lock_guard lock(mutex_);
        now_ += span;
        // upper_bound includes waits due exactly now: moving from 0 to 20 takes those at 10 and 20
        // and leaves one at 30.
        const auto end = waiting_.upper_bound(now_);
        for (auto waiting = waiting_.begin(); waiting != end; ++waiting)
            due.push_back(std::move(waiting->second));
        waiting_.erase(waiting_.begin(), end);
    }
    for (const std::unique_ptr<Waiter>& waiter : due)
        waiter->resume();
}

}  // namespace platform
