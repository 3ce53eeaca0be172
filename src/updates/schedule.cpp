#include "updates/schedule.hpp"

#include "platform/async_clock.hpp"
#include "updates/check.hpp"

namespace updates {

namespace {

// The run time's clock in the schedule's terms; waits end early, and the loop notices, when the
// runtime stops.
class RuntimeClock {
  public:
    explicit RuntimeClock(platform::AsyncClock& clock) : clock_(clock) {}
    AutomaticCheckSchedule::Duration now() const { return clock_.now().time_since_epoch(); }
    platform::Task<void> wait_until(AutomaticCheckSchedule::Duration due) {
        return clock_.wait_until(platform::AsyncClock::TimePoint(due));
    }

  private:
    platform::AsyncClock& clock_;
};

platform::Task<void> run_automatic_checks(std::shared_ptr<Runtime> runtime,
                                          std::shared_ptr<platform::AsyncRuntime> async) {
    RuntimeClock clock(async->clock());
    std::function<platform::Task<void>()> run_check = [runtime, async]() -> platform::Task<void> {
        // The check publishes its own outcome.
        (void)co_await check(runtime, async);
    };
    co_await automatic_checks(clock, *runtime, std::move(run_check));
}

}  // namespace

AutomaticCheckSchedule automatic_check_schedule(AutomaticCheckSchedule::Duration start) {
    return AutomaticCheckSchedule(start, automatic_check_period);
}

void start_automatic_checks(std::shared_ptr<Runtime> runtime, platform::AsyncRuntime& async) {
    if (!runtime->status().enabled)
        return;
    // The task must not keep the run time that holds it alive.
    std::shared_ptr<platform::AsyncRuntime> unowned(std::shared_ptr<void>(), &async);
    async.spawn(run_automatic_checks(std::move(runtime), std::move(unowned)));
}

}  // namespace updates
