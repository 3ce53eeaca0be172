#pragma once
// A FIFO asynchronous lock with a fixed number of permits (one permit: a mutex; more: a semaphore).
// Waiters suspend their coroutine, never a thread, and are admitted in the order they asked; a
// released permit goes straight to the first waiter, so a later try_once cannot overtake it.
// It is not re-entrant: a holder that waits again waits for itself.
#include <cstddef>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

namespace platform {

class AsyncLock {
    struct State;

  public:
    // Holds one permit and gives it back when destroyed, on every path out of its scope.
    class Guard {
      public:
        Guard() = default;
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }

        explicit operator bool() const { return state_ != nullptr; }
        void release();

      private:
        friend class AsyncLock;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    explicit AsyncLock(std::size_t permits = 1);
    AsyncLock(const AsyncLock&) = delete;
    AsyncLock& operator=(const AsyncLock&) = delete;

    // Waits until a permit is free. A cancelled wait leaves the queue, takes nothing and ends with
    // boost::system::system_error(operation_aborted). As with every Asio operation, a wait that can
    // be cancelled from another operation (a timer, an || race) runs on a strand.
    boost::asio::awaitable<Guard> wait();

    // Takes a free permit at once, or answers nothing when none is free or others are waiting.
    std::optional<Guard> try_once();

  private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
