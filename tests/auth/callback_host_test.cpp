// What reaches the sign-in's loopback listener besides the browser's callback: each stray or
// hostile request is answered 400 (or cut off) and the sign-in keeps waiting for the right one.
#include <gtest/gtest.h>

#include <thread>

#include "support/loopback_client.hpp"
#include "support_sign_in.hpp"

namespace {

using auth_tests::callback_request;
using testing_support::AccountRig;
using testing_support::LoopbackSocket;

// Keeps one sign-in waiting on its loopback port and sends it a series of bad requests, checking
// after each that the sign-in is still pending, before the right callback completes it. A second
// test covers the opposite case, where a callback with the right state but an error or no code is
// answered 400 and does end the sign-in. The requests are built as raw text, by this helper or by
// callback_request, so that a single detail can be wrong.
std::string with_host(const std::string& request_line, std::uint16_t port) {
    return request_line + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// Gives 0 for an answer that cannot be parsed, such as an empty one from a closed connection, so a
// comparison with 400 or 200 fails cleanly and no empty optional is read.
int status_of(const std::string& answer) {
    const auto parsed = testing_support::parse_http_answer(answer);
    return parsed ? parsed->status : 0;
}

// Starts each test with a sign-in already waiting. It has the same name as the helper type in
// auth_tests, which is why that one is written with its namespace.
class WaitingSignIn : public ::testing::Test {
  protected:
    void SetUp() override {
        host = rig.start_host();
        signing_in = auth_tests::start_sign_in(rig, *host);
        port = signing_in.port;
        state = signing_in.state;
    }

    // Checks both sides of a pending sign-in: the host still offers the same URL, and the call
    // that started it has no answer. Waiting for 0 ms only polls the future, so the check does not
    // block.
    void expect_still_waiting(const std::string& what) {
        EXPECT_EQ(host->call("auth_pending_url"), (nlohmann::json{{"ok", signing_in.url}})) << what;
        EXPECT_EQ(signing_in.answer.wait_for(std::chrono::milliseconds(0)),
                  std::future_status::timeout)
            << what;
    }

    // Declared first and so destroyed last: the sign-in and the host go before the rig they were
    // started from.
    AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
    auth_tests::WaitingSignIn signing_in;
    std::uint16_t port = 0;
    std::string state;
};

TEST_F(WaitingSignIn, StrayRequestsAreAnswered400AndTheRightCallbackStillSucceeds) {
    std::string other_state = state;
    // Changes the last character only and keeps the length. The choice between A and B makes sure
    // that it differs whatever it was.
    other_state.back() = other_state.back() == 'A' ? 'B' : 'A';
    // The valid query. Many cases below carry it unchanged, so that their one defect elsewhere in
    // the request is the reason for the 400.
    const std::string query = "code=c1&state=" + state;
    const std::string host_line = "\r\nHost: 127.0.0.1:" + std::to_string(port);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"second request of the browser", with_host("GET /favicon.ico HTTP/1.1", port)},
        {"other method", with_host("POST /callback?" + query + " HTTP/1.1", port)},
        {"state off by one character", callback_request(port, "code=c1&state=" + other_state)},
        {"no state", callback_request(port, "code=c1")},
        {"error without the state", callback_request(port, "error=access_denied")},
        {"code twice", callback_request(port, "code=c1&code=c2&state=" + state)},
        {"state twice", callback_request(port, "code=c1&state=" + state + "&state=" + state)},
        {"Host naming localhost", "GET /callback?" + query + " HTTP/1.1\r\nHost: localhost:" +
                                      std::to_string(port) + "\r\n\r\n"},
        {"no Host line", "GET /callback?" + query + " HTTP/1.1\r\nAccept: */*\r\n\r\n"},
        {"two Host lines",
         "GET /callback?" + query + " HTTP/1.1" + host_line + host_line + "\r\n\r\n"},
        {"space before the Host colon",
         "GET /callback?" + query + " HTTP/1.1\r\nHost : 127.0.0.1:" + std::to_string(port) +
             "\r\n\r\n"},
        {"target with two slashes", with_host("GET //callback?" + query + " HTTP/1.1", port)},
        {"target no URL can hold", with_host("GET /callback\x01?" + query + " HTTP/1.1", port)},
        {"four parts in the request line",
         with_host("GET /callback?" + query + " HTTP/1.1 extra", port)},
        {"body after the header", callback_request(port, query) + "body"},
        {"header never ended", "GET /callback?" + query + " HTTP/1.1" + host_line + "\r\n"},
        {"20 KB request line",
         with_host("GET /callback?" + query + "&pad=" + std::string(20 * 1024, 'x') + " HTTP/1.1",
                   port)},
    };
    // All cases hit the same sign-in in turn, so one that ended it would be named at once by the
    // check after it.
    for (const auto& [what, request] : cases) {
        EXPECT_EQ(status_of(testing_support::exchange(port, request)), 400) << what;
        expect_still_waiting(what);
    }

    {
        // Connects and sends nothing. The listener has to end the connection itself within 3.5 s;
        // the longer limit of 10 s for reading lets a late close show up as a measured failure.
        LoopbackSocket silent(port);
        const auto started = std::chrono::steady_clock::now();
        const std::string answer = silent.receive_all(std::chrono::seconds(10));
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(answer.empty() || status_of(answer) == 400) << answer;
        EXPECT_LT(waited, std::chrono::milliseconds(3500));
        expect_still_waiting("silent client");
    }
    {
        // Sends 12 bytes 250 ms apart, about 3 s in all, so the connection is never idle for long.
        // Ending within 5 s needs a deadline for the whole request; a wait of some 3 s restarted
        // by each byte would overrun it.
        LoopbackSocket trickle(port);
        const std::string request = callback_request(port, query);
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < 12 && i < request.size(); ++i) {
            trickle.send(request.substr(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        const std::string answer = trickle.receive_all(std::chrono::seconds(10));
        EXPECT_TRUE(answer.empty() || status_of(answer) == 400) << answer;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        expect_still_waiting("trickle past the deadline");
    }
    {
        // Breaks the connection in the middle of the request line. The pause gives the listener
        // time to notice before the state is checked.
        LoopbackSocket reset(port);
        reset.send("GET /callback?" + query);
        reset.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        expect_still_waiting("reset");
    }

    // The account service gets its replies only now, since no earlier request should have led to a
    // call.
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-after-strays"));
    rig.server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    EXPECT_EQ(status_of(testing_support::exchange(port, callback_request(port, query))), 200);
    const nlohmann::json answer = signing_in.answer.get();
    EXPECT_EQ(answer["ok"]["profile"]["id"], 7) << answer.dump();
    // The log covers the whole test, so a count of one also shows that none of the earlier
    // requests carrying code=c1 had its code exchanged.
    const auto token_requests = rig.server().requests_to("/api/oauth/token");
    ASSERT_EQ(token_requests.size(), 1u);
    EXPECT_EQ(token_requests[0]["form"][2], (nlohmann::json{"code", "c1"}));
}

// The state decides whether a callback belongs to the sign-in. Once it matches, a refusal is
// final: the browser gets 400 and the waiting call gets the error text.
TEST(SignInCallback, TheRightStateWithAnErrorOrNoCodeEndsTheSignIn) {
    AccountRig rig;
    auto host = rig.start_host();
    // Each query ends in "state=" so that the real state can be appended. An error parameter
    // counts even when it is empty and a code is present, and an empty code is treated like a
    // missing one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"error=access_denied&state=", "Sign-in was not approved. You can try again."},
        {"error=&code=c1&state=", "Sign-in was not approved. You can try again."},
        {"code=&state=", "The sign-in callback did not contain a code. Start again."},
        {"state=", "The sign-in callback did not contain a code. Start again."},
    };
    // One host serves the four sign-ins in turn; this passes 0 to 3, the number started before.
    std::size_t started = 0;
    for (const auto& [query, text] : cases) {
        auto signing_in = auth_tests::start_sign_in(rig, *host, started++);
        const std::string request = callback_request(signing_in.port, query + signing_in.state);
        EXPECT_EQ(status_of(testing_support::exchange(signing_in.port, request)), 400) << query;
        EXPECT_EQ(signing_in.answer.get(), (nlohmann::json{{"error", text}})) << query;
        // Nothing may stay pending, or the next round could not start its own sign-in.
        EXPECT_EQ(host->call("auth_pending_url"), (nlohmann::json{{"ok", nullptr}}));
    }
    // None of the four callbacks may reach the account service, not even the one with code=c1, and
    // no secret may be stored.
    EXPECT_TRUE(rig.server().log().empty());
    EXPECT_EQ(rig.stored_secret(), std::nullopt);
}

}  // namespace
