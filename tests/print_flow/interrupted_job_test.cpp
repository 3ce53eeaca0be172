// A print whose process is killed while its job is "preparing" or "submitting": the next start
// turns the job "uncertain" and prints nothing. The print runs in a child process that is killed
// hard; the next start is the test host's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "flow_fixtures.hpp"
#include "support/test_host.hpp"

namespace {

constexpr std::string_view interrupted =
    "Interrupted submission. Check the system print queue before a deliberate retry; no automatic "
    "reprint was started.";

// An engine that never comes back from the step the job should be caught in.
class StuckEngine final : public native::Engine {
  public:
    explicit StuckEngine(std::string stuck_in) : stuck_in_(std::move(stuck_in)) {}

    Result<json::Tree> run(const std::filesystem::path&, const std::string& operation,
                           json::Tree) override {
        // Blocking here catches the job after it was marked "submitting". Other operations fail,
        // so a call the test does not expect cannot pass for a successful step.
        if (operation == "print" && stuck_in_ == "submitting")
            never_return();
        return fail("unexpected " + operation);
    }
    // Blocking here holds the job in "preparing". For the "submitting" stage it reports an idle
    // printer with the same identifier and name as the preset, which lets the print go on to the
    // engine's print step.
    Result<std::vector<native::Printer>> printers() override {
        if (stuck_in_ == "preparing")
            never_return();
        return std::vector<native::Printer>{{"win-photo", "photo", "idle", {}}};
    }
    Result<std::string> printer_identity(const std::string&) override { return fail("unused"); }

  private:
    // pause() returns after a handled signal, hence the loop. It blocks the whole thread instead
    // of suspending the coroutine, so the step ends when the process is killed.
    [[noreturn]] static void never_return() {
        while (true)
            ::pause();
    }
    std::string stuck_in_;
};

// The child: the back end on the data folder and one print, until it is killed.
[[noreturn]] void print_until_killed(const std::filesystem::path& data_dir,
                                     const std::filesystem::path& artwork, std::string stuck_in) {
    // Created in the child, after the fork, because fork copies none of the parent's other
    // threads.
    auto runtime = std::make_shared<platform::AsyncRuntime>(1, 2);
    auto backend = flow_fixtures::start_backend(data_dir);
    app::PrintApplication application;
    application.bridge = native::Bridge{runtime, std::make_shared<StuckEngine>(stuck_in)};
    app::PrintArguments arguments;
    arguments.file_path = artwork.string();
    arguments.preset_id = "preset-1";
    // Takes everything as parameters and captures nothing: a coroutine keeps its parameters in its
    // own frame, while captures would live in the lambda object.
    auto printing = [](app::PrintApplication application, std::shared_ptr<app::Backend> backend,
                       app::PrintArguments arguments) -> platform::Task<void> {
        auto flow =
            app::print_file(std::move(application), std::move(backend), std::move(arguments));
        co_await std::move(flow);
    };
    boost::asio::co_spawn(runtime->executor(), printing(application, backend, arguments),
                          boost::asio::detached);
    // Returning would let the child run the rest of the parent's test, so its first thread waits
    // here to be killed.
    while (true)
        ::pause();
}

// Gives "" while the state cannot be loaded or holds no job, which the polling loop takes as "not
// there yet".
std::string first_job_status(const std::filesystem::path& data_dir) {
    auto loaded = state::load_state(data_dir);
    if (!loaded || loaded->jobs.empty())
        return "";
    return loaded->jobs.front().status;
}

// For both stages the child is killed once the saved state shows the stage, and the test host is
// then started on the same data folder. That start must change the job's status without touching
// the spool.
TEST(InterruptedJob, BecomesUncertainAtTheNextStartAndIsNotPrintedAgain) {
    for (const std::string stage : {"preparing", "submitting"}) {
        SCOPED_TRACE(stage);
        testing_support::TempFolder data;
        const auto artwork = data / "art" / "poster.pdf";
        testing_support::write_file(artwork, "%PDF-1.4\n%%EOF\n");
        flow_fixtures::save_presets(
            data.path(), {flow_fixtures::ready_preset(data.path(), "photo", "win-photo", "{}")});

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            print_until_killed(data.path(), artwork, stage);
        // The state file is the channel by which the parent follows the child. Running out of the
        // 30 seconds does not fail here; the child is still killed and collected first, and the
        // status assertion after that reports it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (first_job_status(data.path()) != stage &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that two processes never work on the data
        // folder at once, and leaves no zombie.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Read again after the child's death, so this is the state that the next start will find.
        ASSERT_EQ(first_job_status(data.path()), stage);
        // Counted before the restart, to compare with the count after it.
        const std::size_t spool_copies = flow_fixtures::spool_files(data.path());

        testing_support::TempFolder home;
        const auto run =
            testing_support::run_host({"--data-dir", data.path().string()},
                                      {R"({"cmd":"get_app_state","args":{}})"}, home.path());
        ASSERT_EQ(run.exit_code, 0) << run.error_output;
        ASSERT_EQ(run.answers.size(), 1u);
        const auto answer = json::Tree::parse(run.answers[0]);
        const auto& jobs = answer.at("ok").at("jobs");
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0]["status"], "uncertain");
        EXPECT_EQ(jobs[0]["message"], interrupted);
        // The new status must also be on disk, not just in the answer.
        EXPECT_EQ(first_job_status(data.path()), "uncertain");
        // Nothing was deleted or printed on the way: the copy of a submitting job stays.
        EXPECT_EQ(flow_fixtures::spool_files(data.path()), spool_copies);
        // A job stuck in "preparing" has no copy in the spool yet, while one stuck in "submitting"
        // has exactly one.
        EXPECT_EQ(spool_copies, stage == "submitting" ? 1u : 0u);
    }
}

}  // namespace
