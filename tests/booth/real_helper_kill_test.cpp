// The real rendering helper killed mid-render leaves the capture session's record and writes none
// for a new session; kill -9 of the host mid-render leaves no helper running, and the next start
// works.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "booth/support_helper_process.hpp"
#include "booth/support_library.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The helper whose work folder lies in `data`: its pid, or 0 when none runs (yet).
int helper_in(const std::filesystem::path& data) {
    // The slash at the end keeps a neighbour such as "data2" from matching, and asks for a work
    // folder below data, not data itself.
    return booth_test::helper_working_in([prefix = data.string() + "/"](const std::string& folder) {
        return folder.starts_with(prefix);
    });
}

// Gone, or only a zombie that its parent has not reaped yet.
bool ended(int pid) {
    // Signal 0 delivers nothing and only tests whether the process exists. A zombie still passes
    // this test, hence the look at its state.
    if (::kill(pid, 0) != 0)
        return true;
    const std::string state = testing_support::read_file("/proc/" + std::to_string(pid) + "/stat");
    // In the stat line the state letter follows the command name, which is closed by a
    // parenthesis.
    return state.find(") Z ") != std::string::npos;
}

// Polls every millisecond so that the helper is caught early in its render. After 60 seconds it
// gives up with 0, which callers must check before they signal anything.
int wait_for_helper(const std::filesystem::path& data) {
    const auto deadline = Clock::now() + 60s;
    while (Clock::now() < deadline) {
        if (const int pid = helper_in(data))
            return pid;
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

// Prepares two large photos and a capture session that can be rendered in place; each test starts
// its own host on that data folder.
class RealHelperKill : public ::testing::Test {
  protected:
    void SetUp() override {
        // Large enough that decoding keeps the helper busy well past its start.
        std::vector<std::uint8_t> bgra(std::size_t{3000} * 2000 * 4, 0x70);
        const auto png = platform::png_encode_bgra(bgra, 3000, 2000, {}).value();
        for (const char* name : {"1.png", "2.png"})
            testing_support::write_file(store() / name, std::string(png.begin(), png.end()));
        testing_support::write_file(data() / "booth" / kCapture / "session.json", capture_record());
    }

    static constexpr const char* kCapture = "booth-18f0-capture";
    std::filesystem::path data() const { return home / "data"; }
    std::filesystem::path store() const { return data() / "booth-photos"; }
    Json photos() const { return {(store() / "1.png").string(), (store() / "2.png").string()}; }
    // Gives the same text at each call, so the tests can compare the file with it after a kill.
    std::string capture_record() const {
        return Json{{"id", kCapture}, {"captureOnly", true}, {"eventId", "e"}, {"photos", photos()}}
            .dump();
    }
    // With in_place the request names the capture session, whose photos and event it repeats;
    // otherwise the host makes a new session.
    std::string render_line(bool in_place) const {
        Json slots = Json::array();
        // The slots start at y 3 and 53 and end at 48 and 98, within the template's height of
        // 152.4.
        for (int i = 0; i < 2; ++i)
            slots.push_back(
                {{"x", 3}, {"y", 3 + 50 * i}, {"width", 44.8}, {"height", 45}, {"photoIndex", i}});
        Json settings{{"photos", photos()},
                      {"eventId", "e"},
                      {"mode", "booth"},
                      {"boothTemplate",
                       {{"id", "strip"},
                        {"kind", "booth"},
                        {"width", 50.8},
                        {"height", 152.4},
                        {"slots", slots}}}};
        if (in_place)
            settings["captureSessionId"] = kCapture;
        return booth_test::request_line("booth_render", {{"settings", settings}});
    }
    // Counts records, not folders, as a failed render can leave a session folder with no
    // session.json in it.
    std::size_t records() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data() / "booth"))
            count += std::filesystem::exists(entry.path() / "session.json") ? 1 : 0;
        return count;
    }
    std::vector<std::string> arguments() const { return {"--data-dir", data().string()}; }

    testing_support::TempFolder home_folder;
    // Initialised from home_folder and therefore declared after it; members are built in the order
    // of declaration.
    std::filesystem::path home = home_folder.path();
};

TEST_F(RealHelperKill, AHelperKilledMidRenderWritesNoRecord) {
    testing_support::TestHost host(arguments(), home);
    for (const bool in_place : {true, false}) {
        // The request blocks until the host answers, so it runs on a second thread while this one
        // looks for the helper. The future waits in its destructor, so host outlives the call even
        // if an assertion returns early.
        auto answer = std::async(std::launch::async, [&host, line = render_line(in_place)] {
            return host.request(line);
        });
        const int pid = wait_for_helper(data());
        // Must come before the kill: with pid 0 the signal would go to the test's own process
        // group.
        ASSERT_NE(pid, 0);
        ::kill(pid, SIGKILL);
        EXPECT_EQ(
            answer.get(),
            R"({"error":"Windows layout component could not start. Your original photos are preserved."})");
    }
    EXPECT_EQ(testing_support::read_file(data() / "booth" / kCapture / "session.json"),
              capture_record());
    // After one render in place and one for a new session, the capture session's record is still
    // the only one.
    EXPECT_EQ(records(), 1u);
}

TEST_F(RealHelperKill, AKilledHostLeavesNoHelperAndStartsAgain) {
    int pid = 0;
    {
        // The inner block ends this host's lifetime before another one starts on the same data
        // folder.
        testing_support::TestHost host(arguments(), home);
        auto answer = std::async(std::launch::async,
                                 [&host, line = render_line(true)] { return host.request(line); });
        pid = wait_for_helper(data());
        ASSERT_NE(pid, 0);
        host.kill_hard();
        // The answer is of no interest after the kill; this waits for the request thread to
        // finish.
        answer.get();
    }
    // The helper may end a little after its host, so it gets up to 10 seconds, and a zombie counts
    // as ended.
    const auto deadline = Clock::now() + 10s;
    while (!ended(pid) && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended(pid)) << "helper " << pid << " survived";
    // Also rules out a second helper in the data folder under another pid.
    EXPECT_EQ(helper_in(data()), 0);
    testing_support::TestHost again(arguments(), home);
    // Seven characters show that the answer is a list under "ok", whatever the list holds.
    EXPECT_EQ(again.request(R"({"cmd":"booth_sessions"})").substr(0, 7), R"({"ok":[)");
    EXPECT_EQ(testing_support::read_file(data() / "booth" / kCapture / "session.json"),
              capture_record());
    EXPECT_EQ(again.wait(), 0);
}

}  // namespace
