// The back-end lock around the booth's commands, with requests at once through the host's POST /ipc
// (standard input answers one at a time): while a print of a 30-page PDF holds the lock, the
// listing and the library read answer only after it, and a library that fails the rules or a photo
// request of 31 photos is refused at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "booth/support_library.hpp"
#include "booth/support_served_host.hpp"
#include "support/manual_session.hpp"
#include "support/running_print.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::print_is_running;
using Clock = std::chrono::steady_clock;
using booth_test::post_ipc;
using booth_test::ready_preset;
using booth_test::ServedHost;
using namespace std::chrono_literals;

// An answer, and whether the print was still running when it came: the print records its outcome
// before it gives the lock back, so an answer that waited for the lock never sees it running.
struct Answered {
    std::string line;
    Clock::time_point at;
    bool print_running;
};

std::future<Answered> post_at_once(std::uint16_t port, std::string line,
                                   std::filesystem::path state_file) {
    return std::async(std::launch::async, [port, line = std::move(line), state_file] {
        std::string answer = post_ipc(port, line);
        return Answered{std::move(answer), Clock::now(), print_is_running(state_file)};
    });
}

TEST(LibraryLock, BoothFilesWaitForAPrintAndRequestsRefusedUpFrontDoNot) {
    ServedHost served;
    const std::string preset = ready_preset(served);
    ASSERT_FALSE(preset.empty());
    const auto pdf = served.home() / "thirty-pages.pdf";
    manual::write_pdf(pdf, 30, 100, 150);
    ASSERT_EQ(served.call("save_booth_library", {{"library", booth_test::valid_library()}}),
              Json({{"ok", nullptr}}));

    const auto state_file = served.data() / "state.json";
    auto print = post_at_once(
        served.port(),
        booth_test::request_line("print_file", {{"filePath", pdf.string()}, {"presetId", preset}}),
        state_file);
    const auto deadline = Clock::now() + 60s;
    while (!print_is_running(state_file) && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_LT(Clock::now(), deadline) << "the print never started";

    Json invalid = booth_test::valid_library();
    invalid["version"] = 2;
    auto refused = post_at_once(
        served.port(), booth_test::request_line("save_booth_library", {{"library", invalid}}),
        state_file);
    auto photos = post_at_once(
        served.port(),
        booth_test::request_line("booth_photos", {{"action", "demo"}, {"count", 31}}), state_file);
    auto listing = post_at_once(served.port(), R"({"cmd":"booth_sessions"})", state_file);
    auto library = post_at_once(served.port(), R"({"cmd":"booth_library"})", state_file);

    const Answered refused_answer = refused.get();
    EXPECT_EQ(refused_answer.line, R"({"error":"Unsupported event library"})");
    const Answered photos_answer = photos.get();
    EXPECT_EQ(photos_answer.line, R"({"error":"Invalid capture request"})");
    const Answered printed = print.get();
    EXPECT_EQ(Json::parse(printed.line)["ok"]["status"], "submitted") << printed.line;
    EXPECT_LT(refused_answer.at, printed.at);
    EXPECT_TRUE(refused_answer.print_running);
    EXPECT_LT(photos_answer.at, printed.at);
    EXPECT_TRUE(photos_answer.print_running);

    const Answered listed = listing.get();
    const Answered read = library.get();
    EXPECT_FALSE(listed.print_running);
    EXPECT_FALSE(read.print_running);
    EXPECT_EQ(Json::parse(listed.line)["ok"].size(), 1u) << listed.line;
    EXPECT_EQ(Json::parse(read.line), Json({{"ok", booth_test::valid_library()}}));
    EXPECT_EQ(served.host().wait(), 0);
}

}  // namespace
