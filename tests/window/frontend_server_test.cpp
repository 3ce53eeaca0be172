// The test host's browser front door over real loopback connections: the front end by the window's
// path rules, POST /ipc handed to the protocol, and requests from elsewhere refused.
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/frontend_server.hpp"

namespace app::fixture {
// Runs a real server on a loopback port and talks to it with a small blocking HTTP client. A test
// describes its request as a Sent, send() turns that into one connection and one reply, and the
// fixture's handler stands in for the command protocol. The handler records what reaches it and
// answers later from another thread, so tests can check both the reply and whether the handler was
// called at all. The record is shared between threads and guarded by a mutex.
AssetTable fixture_asset_table();
}

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// An empty content type or origin means that the header is left out of the request; an empty host
// does not, because send() then fills in the server's address.
struct Sent {
    http::verb method = http::verb::get;
    std::string target = "/";
    std::string host;  // empty: the server's own
    std::string content_type;
    std::string origin;
    std::string body;
};

Sent get(std::string target, std::string host = "") {
    Sent sent;
    sent.target = std::move(target);
    sent.host = std::move(host);
    return sent;
}

// The origin comes before the host, so a test that changes just the host passes an empty origin.
Sent post_ipc(std::string body, std::string content_type, std::string origin = "",
              std::string host = "") {
    Sent sent;
    sent.method = http::verb::post;
    sent.target = "/ipc";
    sent.body = std::move(body);
    sent.content_type = std::move(content_type);
    sent.origin = std::move(origin);
    sent.host = std::move(host);
    return sent;
}

// Opens a new connection for each call and blocks until the whole reply is read. The Asio and
// Beast calls used here throw on failure, so a broken connection ends the test with an exception
// instead of a status.
http::response<http::string_body> send(std::uint16_t port, const Sent& sent) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), port});
    // The 11 stands for HTTP/1.1.
    http::request<http::string_body> request(sent.method, sent.target, 11);
    // The default includes the port, as a browser sends it for a port other than 80.
    request.set(http::field::host,
                sent.host.empty() ? "127.0.0.1:" + std::to_string(port) : sent.host);
    if (!sent.content_type.empty())
        request.set(http::field::content_type, sent.content_type);
    if (!sent.origin.empty())
        request.set(http::field::origin, sent.origin);
    request.body() = sent.body;
    // Sets the Content-Length from the body, so it has to follow the line that assigns the body.
    request.prepare_payload();
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return response;
}

class FrontendServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, which keeps test runs from colliding; port()
        // then tells the number.
        auto started = app::FrontendServer::start(
            0, app::fixture::fixture_asset_table(),
            [this](std::string request, std::function<void(std::string)> done) {
                {
                    // The lock covers just the recording and is released before the answer is
                    // prepared, so a waiting test is not held up by the delay.
                    std::lock_guard lock(mutex);
                    requests.push_back(request);
                }
                // Returning here destroys the callback without calling it, the case in which the
                // server must answer by itself.
                if (request == "drop")
                    return;
                // The handler answers later, from a thread of its own.
                std::thread([request, done = std::move(done)] {
                    // The delay lets the handler return first, so the server has to keep the
                    // connection open until the answer arrives.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    // The request is inserted as it came, so {} is answered with {"ok":{}}.
                    done("{\"ok\":" + request + "}");
                }).detach();
            });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // server without a null check.
        ASSERT_TRUE(started.ok()) << started.error();
        server = std::move(started).take();
    }

    std::mutex mutex;
    std::vector<std::string> requests;  // guarded by mutex while the server runs
    // Declared last and therefore destroyed first, while the mutex and the list that its handler
    // uses still exist.
    std::unique_ptr<app::FrontendServer> server;
};

TEST_F(FrontendServerTest, ServesTheFrontEndByTheWindowsPathRules) {
    struct Row {
        const char* target;
        const char* media_type;
        const char* starts_with;
    };
    // clang-format off
    const Row rows[] = {
        {"/", "text/html", "<!doctype html>"},
        {"/assets/index-BXVK2M21.js?v=1", "text/javascript", "export const app"},
        {"/assets/index-DYbtBmgF.css", "text/css", ".app"},
        {"/no/such/page", "text/html", "<!doctype html>"},
    };
    // clang-format on
    for (const Row& row : rows) {
        // The query ?v=1 plays no part in finding the file, and an unknown path gets the index
        // document with status 200 rather than 404.
        auto response = send(server->port(), get(row.target));
        EXPECT_EQ(response.result(), http::status::ok) << row.target;
        EXPECT_EQ(response[http::field::content_type], row.media_type) << row.target;
        EXPECT_TRUE(response.body().starts_with(row.starts_with)) << row.target;
    }
}

TEST_F(FrontendServerTest, PostIpcCarriesTheProtocolRequestAndItsAnswer) {
    const std::string line = R"({"cmd":"update_status","args":{}})";
    // An origin consists of scheme, host and port, so the port chosen at start has to be part of
    // it.
    const std::string origin = "http://127.0.0.1:" + std::to_string(server->port());
    auto response = send(server->port(), post_ipc(line, "application/json", origin));
    EXPECT_EQ(response.result(), http::status::ok);
    EXPECT_EQ(response[http::field::content_type], "application/json");
    EXPECT_EQ(response.body(), "{\"ok\":" + line + "}");
    std::lock_guard lock(mutex);
    // The handler got the body once and unchanged.
    EXPECT_EQ(requests, std::vector<std::string>{line});
}

// The rows differ from an accepted request in one respect each. The content type matters because
// browsers let a foreign page post text/plain without asking first, but not application/json. The
// host is checked even for a plain GET, since a foreign name can resolve to the loopback address
// and reach this port.
TEST_F(FrontendServerTest, RefusesRequestsThatDoNotComeFromItsOwnPage) {
    const std::string port = std::to_string(server->port());
    struct Row {
        Sent sent;
        http::status status;
    };
    Sent removal = get("/");
    removal.method = http::verb::delete_;
    // clang-format off
    const Row rows[] = {
        {post_ipc("{}", "text/plain"), http::status::unsupported_media_type},
        {post_ipc("{}", "application/json", "http://attacker.example"), http::status::forbidden},
        {post_ipc("{}", "application/json", "", "attacker.example:" + port), http::status::forbidden},
        {get("/", "attacker.example:" + port), http::status::forbidden},
        {removal, http::status::method_not_allowed},
    };
    // clang-format on
    for (const Row& row : rows) {
        EXPECT_EQ(send(server->port(), row.sent).result(), row.status) << row.sent.target;
    }
    std::lock_guard lock(mutex);
    // The refusals have to happen before the handler is called; a status alone would not show
    // that.
    EXPECT_TRUE(requests.empty());
}

TEST_F(FrontendServerTest, ARequestLeftWithoutAnswerFailsInsteadOfHanging) {
    // The charset parameter after the media type must not cause a refusal. The body is no JSON,
    // yet it reaches the handler as it is.
    auto response = send(server->port(), post_ipc("drop", "application/json; charset=utf-8"));
    EXPECT_EQ(response.result(), http::status::internal_server_error);
    EXPECT_EQ(response.body(), "The command ended without an answer.");
}

TEST_F(FrontendServerTest, APortInUseIsAFailureToListen) {
    // The fixture's server still holds the port, so this second start has to fail.
    auto second = app::FrontendServer::start(server->port(), app::fixture::fixture_asset_table(),
                                             [](std::string, std::function<void(std::string)>) {});
    ASSERT_FALSE(second.ok());
    // Just the beginning is compared, because the reason after the colon may differ between
    // systems.
    EXPECT_TRUE(second.error().starts_with(
        "Could not listen on 127.0.0.1:" + std::to_string(server->port()) + ": "))
        << second.error();
}

}  // namespace
