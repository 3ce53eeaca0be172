// A helper that dies mid-render leaves the capture session's record and writes none for a new
// session; kill -9 of the host mid-render leaves no helper running, and the next start works.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The process is gone, or only a zombie waits for a parent that has not reaped it yet.
bool ended(int pid) {
    // Signal 0 delivers nothing; the call only reports whether the process can be signalled.
    if (::kill(pid, 0) != 0)
        return true;
    // A zombie still accepts signal 0, so its state has to be read as well. The line looks like
    // "123 (sh) Z 1 ...", and the state letter follows the parenthesis that closes the name.
    const std::string state = testing_support::read_file("/proc/" + std::to_string(pid) + "/stat");
    return state.find(") Z ") != std::string::npos;
}

// Tests the condition every 10 ms until it holds or the limit has passed. The condition comes
// before the clock, so one that already holds returns true without sleeping.
bool waits_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class HelperKill : public ::testing::Test {
  protected:
    void SetUp() override {
        // PATH names this folder first, so a lookup of "node" finds the script below before an
        // installed one. SetUp does this before a test starts its host.
        std::filesystem::create_directories(home / "bin");
        ::setenv("PATH", ((home / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        // The helper says who it is, then works for a long time.
        testing_support::write_file(
            home / "bin" / "node",
            "#!/bin/sh\necho $$ > '" + pid_file().string() + "'\nsleep 120\n");
        // A written file is not executable by itself; without this the script could not be started
        // and no pid file would appear.
        std::filesystem::permissions(home / "bin" / "node", std::filesystem::perms::owner_all);
        testing_support::write_file(data() / "booth-photos" / "1.jpg", "picture");
        testing_support::write_file(data() / "booth" / kCapture / "session.json", capture_record());
    }

    static constexpr const char* kCapture = "booth-18f0-capture";
    std::filesystem::path data() const { return home / "data"; }
    std::filesystem::path pid_file() const { return home / "helper.pid"; }
    std::string capture_record() const {
        // The same text seeds the file and serves as the expected value later, so the comparison
        // holds only if the record was left untouched.
        return Json{{"id", kCapture},
                    {"captureOnly", true},
                    {"eventId", "e"},
                    {"photos", {(data() / "booth-photos" / "1.jpg").string()}}}
            .dump();
    }
    std::string render_line(bool in_place) const {
        Json settings{{"photos", {(data() / "booth-photos" / "1.jpg").string()}}, {"eventId", "e"}};
        // With the id the render goes into the existing capture session; without it the host has
        // to open a new one.
        if (in_place)
            settings["captureSessionId"] = kCapture;
        return booth_test::request_line("booth_render", {{"settings", settings}});
    }
    // Waits for content rather than for the file, because the shell creates the file empty before
    // echo writes the number. Once it returns, the helper is known to be running.
    int helper_pid() const {
        EXPECT_TRUE(
            waits_for([this] { return !testing_support::read_file(pid_file()).empty(); }, 20s));
        return std::stoi(testing_support::read_file(pid_file()));
    }
    std::vector<std::string> arguments() const { return {"--data-dir", data().string()}; }

    testing_support::TempFolder home_folder;
    // Initialised from home_folder, which therefore has to be declared first.
    std::filesystem::path home = home_folder.path();
};

TEST_F(HelperKill, AHelperKilledMidRenderWritesNoRecord) {
    testing_support::TestHost host(arguments(), home);
    for (const bool in_place : {true, false}) {
        // A pid file left from the first round would satisfy helper_pid at once, and the kill
        // would go to the old process instead of the new helper.
        std::filesystem::remove(pid_file());
        // The request blocks until the host answers, so it runs on its own thread while this one
        // finds and kills the helper.
        auto answer = std::async(std::launch::async, [&host, line = render_line(in_place)] {
            return host.request(line);
        });
        ::kill(helper_pid(), SIGKILL);
        EXPECT_EQ(
            answer.get(),
            R"({"error":"Windows layout component could not start. Your original photos are preserved."})");
    }
    EXPECT_EQ(testing_support::read_file(data() / "booth" / kCapture / "session.json"),
              capture_record());
    // Counts records, not folders: a failed new session may leave a folder, but only the seeded
    // capture may have a "session.json".
    std::size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data() / "booth"))
        records += std::filesystem::exists(entry.path() / "session.json") ? 1 : 0;
    EXPECT_EQ(records, 1u);
}

TEST_F(HelperKill, AKilledHostLeavesNoHelperAndStartsAgain) {
    // Declared outside the block because the helper is checked after the host object is gone.
    int pid = 0;
    {
        testing_support::TestHost host(arguments(), home);
        auto answer = std::async(std::launch::async,
                                 [&host, line = render_line(true)] { return host.request(line); });
        pid = helper_pid();
        host.kill_hard();
        // The answer of a killed host is not compared; this only waits for the request thread
        // before the host it uses is destroyed.
        answer.get();
    }
    EXPECT_TRUE(waits_for([pid] { return ended(pid); }, 10s)) << "helper " << pid << " survived";
    testing_support::TestHost again(arguments(), home);
    // Seven characters are just the opening of a successful listing, so its content does not
    // matter here.
    EXPECT_EQ(again.request(R"({"cmd":"booth_sessions"})").substr(0, 7), R"({"ok":[)");
    EXPECT_EQ(testing_support::read_file(data() / "booth" / kCapture / "session.json"),
              capture_record());
    EXPECT_EQ(again.wait(), 0);
}

}  // namespace
