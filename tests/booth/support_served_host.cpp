/*
 * Starts a host on a loopback port and makes sure that the port is answered by that host. The
 * constructor first writes the dialog script and a marked session, then tries ports until the
 * marker comes back over HTTP. Afterwards call uses the host's own request channel, while post_ipc
 * opens a new connection for each line. ready_preset builds on call alone.
 */
#include "booth/support_served_host.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/manual_session.hpp"

namespace booth_test {

namespace {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

constexpr const char* kSettingsOk =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";

// Port 0 lets the system choose a free port. The probe closes on return, so another process can
// take the port before the host binds it; the constructor's retries cover that.
std::uint16_t unused_port() {
    boost::asio::io_context io;
    tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

}  // namespace

std::string post_ipc(std::uint16_t port, const std::string& line) {
    try {
        boost::asio::io_context io;
        tcp::socket socket(io);
        socket.connect({boost::asio::ip::address_v4::loopback(), port});
        http::request<http::string_body> request(http::verb::post, "/ipc", 11);
        request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
        request.set(http::field::content_type, "application/json");
        request.body() = line;
        // Sets the content length from the body, so it has to come after the body is assigned.
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        return response.body();
    } catch (const std::exception&) {
        // A refused connection and a broken reply look the same to the caller, which lets
        // answers_as_ours simply read them as no.
        return "";
    }
}

// The process id and a clock count keep the marker apart from those of other tests running at the
// same time.
ServedHost::ServedHost()
    : marker_("booth-" + std::to_string(::getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())) {
    manual::use_test_printers();
    const auto data = home_.path() / "data";
    testing_support::write_file(home_.path() / "dialogs.jsonl", std::string(kSettingsOk) + "\n");
    testing_support::write_file(data / "booth" / marker_ / "session.json",
                                R"({"id":")" + marker_ + R"("})");
    // Up to 20 attempts, each on a new port. The request over the host's own channel comes first,
    // so HTTP is tried only once the host has answered there; a host that fails either check is
    // destroyed before the next one starts.
    for (int attempt = 0; attempt < 20 && !host_; ++attempt) {
        port_ = unused_port();
        host_.emplace(std::vector<std::string>{"--data-dir", data.string(), "--dialogs",
                                               (home_.path() / "dialogs.jsonl").string(), "--serve",
                                               std::to_string(port_)},
                      home_.path());
        if (host_->request(R"({"cmd":"update_status"})").empty() || !answers_as_ours())
            host_.reset();
    }
    if (!host_)
        throw std::runtime_error("no port to serve on");
}

nlohmann::json ServedHost::call(const std::string& command, const nlohmann::json& arguments) {
    return answer_of(*host_, request_line(command, arguments));
}

bool ServedHost::answers_as_ours() {
    const std::string listed = post_ipc(port_, R"({"cmd":"booth_sessions"})");
    return listed.find(marker_) != std::string::npos;
}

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
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(served.call("open_print_settings", {{"presetId", id}})["ok"]["saved"], true);
    return id;
}

}  // namespace booth_test
