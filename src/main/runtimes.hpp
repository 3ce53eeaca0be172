#pragma once
// The runtimes of the process, started and stopped in one order for the window and the test host:
// the back end with the long-lived runtimes of the job sources, then the run time the commands
// share, with the automatic update checks on it. What differs between the two is in the options.
#include <functional>
#include <memory>

#include "main/commands/backend.hpp"
#include "main/startup.hpp"
#include "platform/async_clock.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace app {

struct RuntimeOptions {
    StartupOptions backend;
    // The run time's timers wait on a clock that only a test moves on, instead of the steady one.
    bool manual_clock = false;
};

struct Runtimes {
    std::shared_ptr<Backend> backend;
    std::shared_ptr<platform::AsyncRuntime> run_time;
    // The run time's clock when the options asked for a manual one, else none. The run time owns
    // it, so it lives as long as the run time.
    platform::ManualClock* manual_clock = nullptr;
};

// Starts the back end (start_backend, whose failure text is answered unchanged, and then nothing
// else is started), then the run time, then the automatic update checks on it.
Result<Runtimes> start_runtimes(const RuntimeOptions& options);

// Ends what start_runtimes started, after the user asked to exit (on_exit_requested): the job
// sources are told to stop and the update schedule ends (on_exit); then `before_run_time_stops`
// ends what still needs the run time's threads to finish; last the run time stops and its threads
// are joined.
void stop_runtimes(Runtimes& runtimes, const std::function<void()>& before_run_time_stops = {});

}  // namespace app
