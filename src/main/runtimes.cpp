/*
 * Builds the back end before the run time, so a failed start leaves no run time to stop, and takes
 * both down through one shutdown sequence.
 */
#include "main/runtimes.hpp"

#include <utility>

#include "updates/schedule.hpp"

namespace app {

namespace {

std::shared_ptr<platform::AsyncRuntime> run_time_on(bool manual_clock,
                                                    platform::ManualClock*& manual) {
    if (!manual_clock)
        return std::make_shared<platform::AsyncRuntime>(platform::steady_async_clock());
    auto clock = std::make_unique<platform::ManualClock>();
    // Taken before the move, which leaves the unique_ptr empty; the pointer stays good because the
    // run time now owns the clock.
    manual = clock.get();
    return std::make_shared<platform::AsyncRuntime>(std::move(clock));
}

}  // namespace

Result<Runtimes> start_runtimes(const RuntimeOptions& options) {
    std::shared_ptr<Backend> backend = TRY(start_backend(options.backend));
    platform::ManualClock* manual = nullptr;
    std::shared_ptr<platform::AsyncRuntime> run_time = run_time_on(options.manual_clock, manual);
    updates::start_automatic_checks(backend->update_runtime, *run_time);
    return Runtimes{std::move(backend), std::move(run_time), manual};
}

void stop_runtimes(Runtimes& runtimes, const std::function<void()>& before_run_time_stops) {
    on_exit(*runtimes.backend);
    // The default argument is an empty function, and calling one would throw
    // std::bad_function_call.
    if (before_run_time_stops)
        before_run_time_stops();
    runtimes.run_time->stop();
}

}  // namespace app
