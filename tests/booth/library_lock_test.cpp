// The back-end lock around the booth's commands, with requests at once through the host's POST /ipc
// (standard input answers one at a time): while a print of a 30-page PDF holds the lock, the
// listing and the library read answer only after it, and a library that fails the rules or a photo
// request of 31 photos is refused at once.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "booth/support_library.hpp"
#include "manual_printing/support_manual_session.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace http = boost::beast::http;
using booth_test::Json;
using Clock = std::chrono::steady_clock;
using tcp = boost::asio::ip::tcp;
using namespace std::chrono_literals;

constexpr const char* kSettingsOk =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";

std::uint16_t unused_port() {
    boost::asio::io_context io;
    tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

// One request line through POST /ipc; the answer line, or "" when nothing answered.
std::string post_ipc(std::uint16_t port, const std::string& line) {
    try {
        boost::asio::io_context io;
        tcp::socket socket(io);
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
        http::request<http::string_body> request(http::verb::post, "/ipc", 11);
        request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
        request.set(http::field::content_type, "application/json");
        request.body() = line;
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        return response.body();
    } catch (const std::exception&) {
        return "";
    }
}

// The print holds the lock while its job is recorded "preparing" and then "submitting".
bool print_is_running(const std::filesystem::path& state_file) {
    const Json state = Json::parse(testing_support::read_file(state_file), nullptr, false);
    if (!state.is_object() || !state.contains("jobs"))
        return false;
    for (const Json& job : state["jobs"]) {
        const std::string status = job.value("status", "");
        if (status == "preparing" || status == "submitting")
            return true;
    }
    return false;
}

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

// The host serving on a port of its own: it starts only once it has bound the port, and the
// session that only its data folder holds proves that what answers there is this host.
class ServedHost {
  public:
    ServedHost() {
        manual::use_test_printers();
        const auto data = home_.path() / "data";
        testing_support::write_file(home_.path() / "dialogs.jsonl",
                                    std::string(kSettingsOk) + "\n");
        testing_support::write_file(data / "booth" / marker_ / "session.json",
                                    R"({"id":")" + marker_ + R"("})");
        for (int attempt = 0; attempt < 20 && !host_; ++attempt) {
            port_ = unused_port();
            host_.emplace(std::vector<std::string>{"--data-dir", data.string(), "--dialogs",
                                                   (home_.path() / "dialogs.jsonl").string(),
                                                   "--serve", std::to_string(port_)},
                          home_.path());
            if (host_->request(R"({"cmd":"update_status"})").empty() || !answers_as_ours())
                host_.reset();
        }
        if (!host_)
            throw std::runtime_error("no port to serve on");
    }

    testing_support::TestHost& host() { return *host_; }
    std::uint16_t port() const { return port_; }
    std::filesystem::path data() const { return home_.path() / "data"; }
    const std::filesystem::path& home() const { return home_.path(); }

    Json call(const std::string& command, const Json& arguments) {
        return booth_test::answer_of(*host_, booth_test::request_line(command, arguments));
    }

  private:
    bool answers_as_ours() {
        const std::string listed = post_ipc(port_, R"({"cmd":"booth_sessions"})");
        return listed.find(marker_) != std::string::npos;
    }

    testing_support::TempDir home_;
    std::string marker_ = "booth-" + std::to_string(::getpid()) + "-" +
                          std::to_string(Clock::now().time_since_epoch().count());
    std::uint16_t port_ = 0;
    std::optional<testing_support::TestHost> host_;
};

std::string ready_preset(ServedHost& served) {
    const Json printers = served.call("get_printers", Json::object())["ok"];
    std::string printer_id;
    for (const Json& printer : printers) {
        if (printer["name"] == "photo")
            printer_id = printer["id"];
    }
    const Json preset = served.call("save_preset", {{"preset",
                                                     {{"name", "Booth"},
                                                      {"printerId", printer_id},
                                                      {"scalePercent", 100},
                                                      {"offsetXMm", 0},
                                                      {"offsetYMm", 0}}}})["ok"];
    const std::string id = preset["id"];
    EXPECT_EQ(served.call("open_print_settings", {{"presetId", id}})["ok"]["saved"], true);
    return id;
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
