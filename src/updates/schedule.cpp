#include "updates/schedule.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>

#include "updates/check.hpp"

namespace updates {

namespace {

// The steady clock; waits end early, and the loop notices, when the runtime stops.
class SteadyClock {
  public:
    explicit SteadyClock(platform::AsyncRuntime::Executor executor) : timer_(executor) {}
    AutomaticCheckSchedule::Duration now() const {
        return std::chrono::steady_clock::now().time_since_epoch();
    }
    platform::Task<void> wait_until(AutomaticCheckSchedule::Duration due) {
        timer_.expires_at(std::chrono::steady_clock::time_point(due));
        boost::system::error_code ignored;
        co_await timer_.async_wait(
            boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
    }

  private:
    boost::asio::steady_timer timer_;
};

platform::Task<void> run_automatic_checks(std::shared_ptr<Runtime> runtime,
                                          std::shared_ptr<platform::AsyncRuntime> async) {
    SteadyClock clock(async->executor());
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
