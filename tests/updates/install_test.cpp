// updates::idle against job-source doubles, and the hand-over without a runner on bytes Linux can
// execute: the real exec path.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/process_installer.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"
#include "updates/install.hpp"

namespace {

using namespace std::chrono_literals;

struct Sources final : updates::JobSources {
    bool automation = false;
    bool live_events = false;
    Result<json::Tree> assistant = json::Tree::object();
    bool automation_running() const override { return automation; }
    bool live_events_running() const override { return live_events; }
    Result<json::Tree> assistant_status() const override { return assistant; }
};

TEST(UpdateIdle, EachSourceAloneAndOnlyTheValueTrueCountsForTheAssistant) {
    constexpr const char* kRunning =
        "Stop monitoring and automated printing before installing an update.";
    struct Row {
        std::string name;
        Sources sources;
        std::string error;
    };
    auto with_assistant = [](Result<json::Tree> status) {
        Sources sources;
        sources.assistant = std::move(status);
        return sources;
    };
    Sources automation;
    automation.automation = true;
    Sources live_events;
    live_events.live_events = true;
    const std::vector<Row> rows{
        {"nothing runs", Sources{}, ""},
        {"automation", automation, kRunning},
        {"live events", live_events, kRunning},
        {"assistant true", with_assistant(json::Tree{{"running", true}}), kRunning},
        {"assistant \"true\"", with_assistant(json::Tree{{"running", "true"}}), ""},
        {"assistant 1", with_assistant(json::Tree{{"running", 1}}), ""},
        {"assistant without running", with_assistant(json::Tree{{"port", 1}}), ""},
        {"assistant status fails", with_assistant(fail("Assistant state lock is broken.")),
         "Assistant state lock is broken."},
    };
    for (const Row& row : rows) {
        const ::Status idle = updates::idle(row.sources);
        EXPECT_EQ(idle ? "" : idle.error(), row.error) << row.name;
    }
}

TEST(InstallerLaunch, AnExecutableInstallerRunsDetachedFromItsOwnFolder) {
    testing_support::TempFolder folder;
    const auto record = folder.path() / "record.txt";
    const std::string installer = "#!/bin/sh\necho \"$0 $*\" > '" + record.string() + "'\n";
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    ASSERT_TRUE(platform::launch_installer(installer, {"passive", false, std::nullopt}));
    ::unsetenv("TMPDIR");
    for (int i = 0; i < 200 && testing_support::read_file(record).empty(); ++i)
        std::this_thread::sleep_for(25ms);
    const std::string line = testing_support::read_file(record);
    EXPECT_TRUE(line.starts_with(folder.path().string() + "/corvanta-update-")) << line;
    EXPECT_TRUE(line.ends_with("/installer.exe --mode=passive --update\n")) << line;
}

TEST(InstallerLaunch, BytesLinuxCannotExecuteAreNotStartedAndLeaveNoFolder) {
    testing_support::TempFolder folder;
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    EXPECT_FALSE(
        platform::launch_installer("MZ not for this system", {"passive", true, std::nullopt}));
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(InstallerLaunch, TheRestartRequestPassesTheOwnArgumentsAfterADoubleDash) {
    EXPECT_EQ(platform::installer_arguments({"passive", true, std::nullopt}, {"--data-dir", "a b"}),
              (std::vector<std::string>{"--mode=passive", "--update", "--restart", "--",
                                        "--data-dir", "a b"}));
    EXPECT_EQ(platform::installer_arguments({"passive", false, std::nullopt}, {"x"}),
              (std::vector<std::string>{"--mode=passive", "--update"}));
}

}  // namespace

namespace {

// A print holds the back-end lock: the command answers at once and the exit step skips the
// install; neither changes the status.
TEST(UpdateInstall, AHeldBackEndLockRefusesTheCommandAndSkipsTheExitStep) {
    testing_support::TempFolder data;
    updates::Status ready;
    ready.enabled = true;
    ready.automatic = true;
    ready.phase = "ready";
    updates::Runtime runtime(data.path(), {}, ready);
    runtime.set_pending(updates::UpdateDescription{"0.13.15", "https://h/x", "https", "sig"});
    const Sources sources;
    platform::AsyncLock lock;
    const auto print = lock.try_once();
    ASSERT_TRUE(print);
    int started = 0;
    const updates::InstallerStarter start = [&](std::string_view, bool) -> ::Status {
        ++started;
        return {};
    };
    const updates::Installing installing{runtime, sources, lock, start};
    platform::AsyncRuntime async(1, 1);
    std::promise<::Status> answered;
    async.spawn([](updates::Installing installing, platform::AsyncRuntime& async,
                   std::promise<::Status>& answered) -> platform::Task<void> {
        answered.set_value(co_await updates::update_install(installing, async));
    }(installing, async, answered));
    EXPECT_EQ(answered.get_future().get().error(),
              "Wait for the current print or settings operation to finish.");
    updates::on_exit(installing);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(runtime.status().phase, "ready");
    EXPECT_FALSE(runtime.install_running);
    EXPECT_TRUE(runtime.pending());
}

}  // namespace

namespace {

// The exit step refuses silently, before it reads anything, while updates are off, another
// update operation runs, nothing is pending or a job source runs; with nothing in its way it goes
// on and records why the install failed.
TEST(UpdateInstall, TheExitStepSkipsSilentlyAndOtherwiseRecordsTheFailure) {
    struct Row {
        std::string name;
        std::function<void(updates::Runtime&, Sources&)> setup;
        std::string last_error;  // "" when nothing is written
    };
    const std::vector<Row> rows{
        {"nothing in the way", [](updates::Runtime&, Sources&) {},
         "Downloaded update is unavailable. Check again."},
        {"automatic updates off",
         [](updates::Runtime& r, Sources&) {
             r.change_status([](updates::Status& s) { s.automatic = false; });
         },
         ""},
        {"a check runs", [](updates::Runtime& r, Sources&) { r.check_running = true; }, ""},
        {"an install runs", [](updates::Runtime& r, Sources&) { r.install_running = true; }, ""},
        {"nothing pending", [](updates::Runtime& r, Sources&) { r.set_pending(std::nullopt); }, ""},
        {"the hot folder runs", [](updates::Runtime&, Sources& s) { s.automation = true; }, ""},
        {"the assistant fails", [](updates::Runtime&, Sources& s) { s.assistant = fail("broken"); },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::TempFolder data;
        std::filesystem::create_directories(data.path() / "updates");
        updates::Status ready;
        ready.enabled = true;
        ready.automatic = true;
        ready.phase = "ready";
        ready.message = std::string(updates::ready_message);
        updates::Runtime runtime(data.path(), {}, ready);
        runtime.set_pending(updates::UpdateDescription{"0.13.15", "https://h/x", "https", "sig"});
        Sources sources;
        row.setup(runtime, sources);
        const bool check_running = runtime.check_running;
        const bool install_running = runtime.install_running;
        platform::AsyncLock lock;
        int started = 0;
        const updates::InstallerStarter start = [&](std::string_view, bool) -> ::Status {
            ++started;
            return {};
        };
        updates::on_exit({runtime, sources, lock, start});
        EXPECT_EQ(started, 0);
        EXPECT_TRUE(lock.try_once());
        EXPECT_EQ(runtime.check_running, check_running);
        EXPECT_EQ(runtime.install_running, install_running);
        const auto last_error = data.path() / "updates" / "last-error.txt";
        if (row.last_error.empty()) {
            EXPECT_FALSE(std::filesystem::exists(last_error));
            EXPECT_EQ(runtime.status().phase, "ready");
            EXPECT_EQ(runtime.status().message, updates::ready_message);
        } else {
            EXPECT_EQ(testing_support::read_file(last_error), row.last_error);
            EXPECT_EQ(runtime.status().phase, "error");
            EXPECT_EQ(runtime.status().message, row.last_error);
        }
    }
}

}  // namespace
