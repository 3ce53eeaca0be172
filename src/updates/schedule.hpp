#pragma once
// The automatic checks: a 30-minute grid from the task's start, the first tick at once. A check
// that runs past due times is followed at once by one tick; the due times it overran are dropped.
#include <chrono>
#include <functional>
#include <memory>

#include "platform/async_runtime.hpp"
#include "updates/update_runtime.hpp"

namespace updates {

class AutomaticCheckSchedule {
  public:
    using Duration = std::chrono::steady_clock::duration;

    AutomaticCheckSchedule(Duration start, Duration period)
        : start_(start), period_(period), due_(start) {}

    Duration due() const { return due_; }
    // A tick fired at `now` (on time, or late after a long check): the next due time is the next
    // grid time after it, so that overrun due times are dropped.
    void ticked(Duration now) {
        const auto passed = now < start_ ? 0 : (now - start_) / period_;
        due_ = start_ + period_ * (passed + 1);
    }

  private:
    Duration start_;
    Duration period_;
    Duration due_;
};

inline constexpr std::chrono::seconds automatic_check_period{1800};

AutomaticCheckSchedule automatic_check_schedule(AutomaticCheckSchedule::Duration start);

// The task's loop over a clock with now() and a co_awaitable wait_until(time); it reads
// `automatic` at each tick and runs the check when it is on. It ends when `runtime.stopping` is
// set.
template <class Clock>
platform::Task<void> automatic_checks(Clock& clock, Runtime& runtime,
                                      std::function<platform::Task<void>()> run_check) {
    AutomaticCheckSchedule schedule = automatic_check_schedule(clock.now());
    while (!runtime.stopping.load()) {
        co_await clock.wait_until(schedule.due());
        if (runtime.stopping.load())
            break;
        schedule.ticked(clock.now());
        if (runtime.status().automatic)
            co_await run_check();
    }
}

// Starts the automatic-check task on the run time, when updates are enabled.
void start_automatic_checks(std::shared_ptr<Runtime> runtime, platform::AsyncRuntime& async);

}  // namespace updates
