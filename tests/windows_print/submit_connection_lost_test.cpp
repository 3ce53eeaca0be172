// The scheduler goes away between the start of the document and its end. This kills a scheduler,
// so it runs on test printers of its own, never on the ones other tests share.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"

namespace {

// A killed process stays in /proc as a zombie until its parent reaps it, so state Z counts as
// gone, as does an entry that can no longer be read.
bool is_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (!std::getline(stat, fields))
        return true;
    // The state letter follows the command name's closing parenthesis: in "812 (cupsd) S 1" it
    // stands two characters after the match.
    const auto state = fields.find(") ");
    return state != std::string::npos && fields[state + 2] == 'Z';
}

// The rig records "PID EXE" of the scheduler it started.
void kill_scheduler() {
    std::ifstream record(test_printers::rig().root / "pids" / "cupsd");
    pid_t pid = 0;
    std::string program;
    ASSERT_TRUE(record >> pid >> program);
    // A recorded pid may since belong to another process, so the executable must match before the
    // signal is sent.
    ASSERT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe").string(),
              program);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!is_gone(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(is_gone(pid));
}

class SubmitConnectionLost : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        received::owner();
        test_printers::detail::start_own_rig();
    }
};

TEST_F(SubmitConnectionLost, TheSubmissionMayBeIncomplete) {
    const auto pdf = folder / "two.pdf";
    solid_pdf::write(pdf, {{100, 150, 220, 30, 30}, {100, 150, 30, 30, 220}});
    auto request = request_for(test_printers::photo, pdf);
    request.copies = 2;
    save_ticket(request);
    // The hook runs before StartPage is passed on, so the scheduler dies with the document started
    // and no page sent.
    sinks.script.before_page = [](int page, int) {
        if (page == 1)
            kill_scheduler();
    };
    const auto reply = run("print", request);
    ASSERT_FALSE(reply);
    const std::string incomplete =
        " Submission may be incomplete. Check the Windows print queue before retrying; do not "
        "automatically resubmit.";
    // Which step first notices the lost connection is not fixed, so any of these four may be
    // named, but the warning after it must match exactly.
    const std::string steps[] = {
        "The printer failed to start a page.", "The printer could not render the page.",
        "The printer failed to end a page.", "Windows did not confirm the final spool submission."};
    bool one_of_the_steps = false;
    for (const std::string& step : steps)
        one_of_the_steps = one_of_the_steps || reply.error() == step + incomplete;
    EXPECT_TRUE(one_of_the_steps) << reply.error();
    // The failed document is aborted once, not once per page or copy.
    EXPECT_EQ(sinks.script.aborts, 1);
}

}  // namespace
