/*
 * Keeps a count of free permits and a queue of suspended coroutines in one State, shared by the
 * lock and its guards. wait() first tries to take a permit at once and otherwise queues its
 * completion, which release() or cancel() later removes and posts. Whoever removes a waiter under
 * the mutex is the one that posts it, so it completes once. A Guard then carries the permit until
 * it is released.
 */
#include "platform/async_lock.hpp"

#include <cstdint>
#include <list>
#include <mutex>
#include <utility>

#include <boost/asio/append.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace platform {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// A queued coroutine's completion, kept with its concrete type so that completing it goes through
// that coroutine's own executor.
class Completion {
  public:
    virtual ~Completion() = default;
    // Never runs the waiter inline, so a release never resumes another coroutine inside itself.
    virtual void post(error_code error) = 0;
};

template <class Handler>
class CompletionOf final : public Completion {
  public:
    explicit CompletionOf(Handler handler) : handler_(std::move(handler)) {}
    // The handler is moved out, so a completion can be posted only once.
    void post(error_code error) override { asio::post(asio::append(std::move(handler_), error)); }

  private:
    Handler handler_;
};

}  // namespace

struct AsyncLock::State : std::enable_shared_from_this<State> {
    struct Waiter {
        std::uint64_t id;
        std::unique_ptr<Completion> completion;
    };

    std::mutex mutex;
    std::size_t free_permits;
    // Ids are not reused, so a late cancellation cannot hit another waiter.
    std::uint64_t next_id = 0;
    std::list<Waiter> waiters;  // arrival order

    explicit State(std::size_t permits) : free_permits(permits) {}

    bool take_if_free() {
        std::lock_guard lock(mutex);
        // Refusing while others wait keeps a newcomer from overtaking the queue.
        if (free_permits == 0 || !waiters.empty())
            return false;
        --free_permits;
        return true;
    }

    void enqueue(std::unique_ptr<Completion> completion, asio::cancellation_slot slot) {
        std::unique_lock lock(mutex);
        // Tested again because a permit may have come free since take_if_free(); queueing then
        // could leave the waiter with no release to wake it.
        if (free_permits > 0 && waiters.empty()) {
            --free_permits;
            lock.unlock();
            completion->post({});
            return;
        }
        const std::uint64_t id = next_id++;
        waiters.push_back(Waiter{id, std::move(completion)});
        if (slot.is_connected()) {
            // The weak pointer keeps the slot from prolonging the State's life, and the id stays
            // harmless once the waiter has left the list.
            slot.assign([weak = weak_from_this(), id](asio::cancellation_type type) {
                if (type == asio::cancellation_type::none)
                    return;
                if (auto state = weak.lock())
                    state->cancel(id);
            });
        }
    }

    // A waiter that was already admitted holds its permit; cancelling it then changes nothing.
    void cancel(std::uint64_t id) {
        std::unique_lock lock(mutex);
        for (auto it = waiters.begin(); it != waiters.end(); ++it) {
            if (it->id != id)
                continue;
            std::unique_ptr<Completion> completion = std::move(it->completion);
            waiters.erase(it);
            lock.unlock();
            completion->post(asio::error::operation_aborted);
            return;
        }
    }

    void release() {
        std::unique_lock lock(mutex);
        // The count grows only when nobody waits. With one permit held by A and B queued, A's
        // release posts B and leaves the count at 0; B's release then makes it 1.
        if (waiters.empty()) {
            ++free_permits;
            return;
        }
        std::unique_ptr<Completion> completion = std::move(waiters.front().completion);
        waiters.pop_front();
        lock.unlock();
        completion->post({});
    }
};

AsyncLock::Guard& AsyncLock::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        // Gives back the permit held so far before taking over the other; the self-check keeps a
        // guard from dropping its own.
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

void AsyncLock::Guard::release() {
    // Emptying state_ first makes a second release, or the destructor after it, do nothing.
    if (auto state = std::exchange(state_, nullptr))
        state->release();
}

AsyncLock::AsyncLock(std::size_t permits) : state_(std::make_shared<State>(permits)) {}

asio::awaitable<AsyncLock::Guard> AsyncLock::wait() {
    if (state_->take_if_free())
        co_return Guard(state_);
    // A raw pointer on purpose: g++ 12 may destroy a temporary lambda's captures twice inside a
    // co_await expression; this frame keeps the state alive anyway.
    State* state = state_.get();
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(error_code)>(
        [state](auto handler) {
            // Read before the handler is moved into its CompletionOf.
            auto slot = asio::get_associated_cancellation_slot(handler);
            state->enqueue(std::make_unique<CompletionOf<decltype(handler)>>(std::move(handler)),
                           slot);
        },
        asio::use_awaitable);
    // The permit was already taken on this coroutine's behalf by enqueue() or handed over by
    // release(), so nothing is counted here. A cancelled wait throws above and makes no Guard.
    co_return Guard(state_);
}

std::optional<AsyncLock::Guard> AsyncLock::try_once() {
    if (!state_->take_if_free())
        return std::nullopt;
    return Guard(state_);
}

}  // namespace platform
