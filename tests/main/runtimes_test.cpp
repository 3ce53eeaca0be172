// The runtimes of the process in process: what the options build, and the order in which they end.
#include "main/runtimes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "main/app_config.hpp"
#include "support/test_host.hpp"

namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;

// Not the production identifier, so that no automatic update check leaves the machine.
constexpr const char* kIdentifier = "com.corvanta.assist.tests";

// Starts the real runtimes on a temporary folder and looks at them from inside the process. The
// options made here carry values that can be recognised later, a stall limit of 3 s and a local
// cloud address, and the first test finds them again in the back end. Start-up yields a run time,
// which owns the clock and runs tasks, and a back end, whose job sources are told to stop before
// the run time ends.
app::RuntimeOptions options_in(const std::filesystem::path& folder, bool manual_clock) {
    updates::UpdateSettings updates;
    updates.download_stall = 3s;
    auth::CloudSettings cloud = app::build_cloud_settings();
    cloud.api_host = "127.0.0.1:9";
    return {.backend = {kIdentifier, folder, updates, cloud}, .manual_clock = manual_clock};
}

TEST(Runtimes, TheOptionsChooseTheClockAndReachTheBackEnd) {
    for (const bool manual : {false, true}) {
        // A new folder for each pass, so that neither start can meet the lock or files of the
        // other.
        TempDir home;
        auto runtimes = app::start_runtimes(options_in(home.path(), manual));
        ASSERT_TRUE(runtimes) << runtimes.error();
        platform::AsyncClock& clock = runtimes->run_time->clock();
        if (manual) {
            // Comparing addresses shows that the pointer handed out is the very clock the run time
            // uses, so that advancing it moves the run time too.
            EXPECT_EQ(runtimes->manual_clock, &clock);
        } else {
            EXPECT_EQ(runtimes->manual_clock, nullptr);
            // A null pointer alone would only show that no manual clock was reported; the cast
            // shows that the run time does not use one either.
            EXPECT_EQ(dynamic_cast<platform::ManualClock*>(&clock), nullptr);
        }
        const app::Backend& backend = *runtimes->backend;
        EXPECT_EQ(backend.data_dir, home.path());
        EXPECT_EQ(backend.update_runtime->settings().download_stall, 3s);
        EXPECT_EQ(backend.auth_state->runtime->identifier, kIdentifier);
        EXPECT_EQ(backend.auth_state->runtime->cloud.api_host, "127.0.0.1:9");
    }
}

TEST(Runtimes, ABackEndThatCannotStartAnswersItsText) {
    TempDir home;
    // Has to stay in scope during the second start, since it holds the lock that refuses it.
    auto first = app::start_runtimes(options_in(home.path(), false));
    ASSERT_TRUE(first) << first.error();
    auto second = app::start_runtimes(options_in(home.path(), false));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), app::already_running_text);
}

// Takes the shared pointer by value, so the coroutine keeps the promise alive however late it
// runs.
platform::Task<void> answer(std::shared_ptr<std::promise<void>> done) {
    done->set_value();
    co_return;
}

TEST(Runtimes, TheJobSourcesAreToldToStopWhileTheRunTimeStillServes) {
    TempDir home;
    auto runtimes = app::start_runtimes(options_in(home.path(), false));
    ASSERT_TRUE(runtimes) << runtimes.error();
    const app::Backend& backend = *runtimes->backend;
    // The checks sit inside the callback; without this flag a stop that skipped the callback would
    // pass unnoticed.
    bool ran = false;
    app::stop_runtimes(*runtimes, [&] {
        ran = true;
        EXPECT_TRUE(backend.live_events_runtime->stop_requested());
        EXPECT_TRUE(backend.update_runtime->stopping.load());
        auto served = std::make_shared<std::promise<void>>();
        auto answered = served->get_future();
        runtimes->run_time->spawn(answer(served));
        // The bounded wait turns a run time that no longer runs tasks into a failed check instead
        // of a test that hangs.
        EXPECT_EQ(answered.wait_for(30s), std::future_status::ready);
    });
    EXPECT_TRUE(ran);
}

}  // namespace
