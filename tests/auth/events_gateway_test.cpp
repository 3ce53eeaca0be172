// The events gateway in this process, against the fake account service and a private Secret
// Service: path rules, freshness, the account check, the one retry and the body cap.
#include "auth/events_gateway.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "auth/runtime.hpp"
#include "support/account_rig.hpp"
#include "support_sign_in.hpp"

namespace {

using testing_support::AccountRig;

// Checks the path rules directly, then drives a runtime through whole event requests against the
// fake service. A request on a new runtime first turns the stored refresh token into an access
// token, then loads the profile, compares the account with the expected one and only then sends.
// The service's replies are scripted before each call, and its log shows which requests were made
// and in what order. The suite shares one rig, while each test gets its own runtime.
TEST(EventsPath, ThePrefixIsCheckedBeforeTheCharacters) {
    // nullopt means accepted. "/api/v1/eventsX/.." breaks both rules and gets the prefix text,
    // which fixes the order of the checks. Two dots are refused even inside a query, as in "a..b",
    // while a single dot passes; control characters are refused because they could start a new
    // header line.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"/api/v1/events", std::nullopt},
        {"/api/v1/events?page=1&limit=1", std::nullopt},
        {"/api/v1/events/e1/prints?status=ready", std::nullopt},
        {"/api/v1/events/./e1", std::nullopt},
        {"/api/v1/eventsX", "Invalid CORVANTA event request."},
        {"/api/v1/me", "Invalid CORVANTA event request."},
        {"api/v1/events", "Invalid CORVANTA event request."},
        {"/api/v1/eventsX/..", "Invalid CORVANTA event request."},
        {"/api/v1/events/../me", "Invalid event request."},
        {"/api/v1/events?q=a..b", "Invalid event request."},
        {"/api/v1/events/e1#x", "Invalid event request."},
        {"/api/v1/events/e1\\x", "Invalid event request."},
        {"/api/v1/events/e1\nHost: x", "Invalid event request."},
        {"/api/v1/events/e1\r", "Invalid event request."},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(auth::events_path_error(path), text) << path;
}

// Each test gets a new runtime, so no access token or profile is carried over in memory, while the
// rig and its Secret Service stay the same.
class EventsGateway : public ::testing::Test {
  protected:
    // libsecret keeps its first connection for the process: one rig serves the whole suite.
    static void SetUpTestSuite() {
        rig = new AccountRig();
        // The variables must be set before the first use of libsecret in this process, because the
        // connection made then is kept.
        for (const auto& [name, value] : rig->environment())
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }

    // Puts the service and the stored secret back to a known start, then scripts one token reply
    // and one profile reply, enough for a first request to get through. Further replies are up to
    // the test.
    void SetUp() override {
        rig->server().reset();
        rig->store_secret(R"({"client_id":")" + AccountRig::client_id() +
                          R"(","refresh_token":"rt-stored"})");
        runtime = std::make_unique<auth::Runtime>(
            "com.corvanta.assist", rig->data(),
            auth::CloudSettings{rig->server().host(), rig->server().host(), AccountRig::client_id(),
                                rig->server().ca_file()});
        std::filesystem::create_directories(rig->data());
        rig->server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-1", "at-1"));
        rig->server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    }

    // Lists the logged requests in order as method and path, without the query, so that a whole
    // sequence can be compared at once.
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& entry : rig->server().log())
            out.push_back(entry["method"].get<std::string>() + " " +
                          entry["path"].get<std::string>());
        return out;
    }

    // Static because the suite's set-up creates it before any fixture object exists; owned here
    // and deleted in TearDownTestSuite.
    static AccountRig* rig;
    std::unique_ptr<auth::Runtime> runtime;
};

AccountRig* EventsGateway::rig = nullptr;

TEST_F(EventsGateway, AStoredSessionIsRefreshedAndProfiledBeforeTheRequest) {
    rig->server().reply("/api/v1/events", 200, R"({"data":[]})");
    // With nullopt no particular account is expected, and the answer tells which one it was.
    auto answer = runtime->events_request("/api/v1/events?page=1&limit=100", std::nullopt, false);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->account_id, 7u);
    EXPECT_EQ(answer->body, R"({"data":[]})");
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /api/oauth/token", "GET /api/v1/me",
                                                 "GET /api/v1/events"}));
    const auto events = rig->server().requests_to("/api/v1/events");
    EXPECT_EQ(events[0]["query"], "page=1&limit=100");
    EXPECT_NE(events[0]["headers"].dump().find("Bearer at-1"), std::string::npos);

    // Fresh and profiled now: the next call only sends.
    rig->server().reply("/api/v1/events/e1", 200, "{}");
    // Three requests came before and this adds one, hence 4. A second refresh or profile request
    // would raise the count.
    ASSERT_TRUE(runtime->events_request("/api/v1/events/e1", 7, false));
    EXPECT_EQ(paths().size(), 4u);
}

// The profile belongs to account 7 and the caller expects 8. The comparison comes after the
// profile is known and before the event request is sent, so nothing meant for one account goes out
// under another.
TEST_F(EventsGateway, AnotherAccountThanTheExpectedOneSendsNothing) {
    auto answer = runtime->events_request("/api/v1/events", 8, false);
    EXPECT_EQ(answer.error(), "Account changed. Stop watching and choose an event again.");
    EXPECT_TRUE(rig->server().requests_to("/api/v1/events").empty());
}

// The replies from SetUp serve the first refresh and the ones added here serve the refresh after
// the 401. The repeated request must carry the new token at-2, not the one just refused.
TEST_F(EventsGateway, A401RefreshesOnceAndASecondOneIsTheAnswer) {
    rig->server().reply("/api/v1/events", 401, "");
    rig->server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-2", "at-2"));
    rig->server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    rig->server().reply("/api/v1/events", 200, "second");
    auto answer = runtime->events_request("/api/v1/events", 7, false);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->body, "second");
    const auto events = rig->server().requests_to("/api/v1/events");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[1]["headers"].dump().find("Bearer at-2"), std::string::npos);

    // Only the log is cleared; the runtime keeps its session. The count of 2 at the end therefore
    // belongs to this call alone: one try, one retry after the refresh, and no third.
    rig->server().clear_log();
    rig->server().reply("/api/v1/events", 401, "");
    rig->server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-3", "at-3"));
    rig->server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    rig->server().reply("/api/v1/events", 401, "");
    EXPECT_EQ(runtime->events_request("/api/v1/events", 7, false).error(),
              "Your session has expired. Sign in again.");
    EXPECT_EQ(rig->server().requests_to("/api/v1/events").size(), 2u);
}

TEST_F(EventsGateway, FailedStatusesAndTheBodyCap) {
    // A redirect is reported as a failure and not followed, so the token does not travel to the
    // address in Location. The 200 with its last value true stands for a connection that fails,
    // and the last case is one byte over the limit.
    const std::vector<std::pair<testing_support::ScriptedReply, std::string>> cases{
        {{403, "{}"}, "This account cannot access these CORVANTA events."},
        {{404, "{}"}, "Event or sheet is unavailable to this account."},
        {{429, "{}"}, "CORVANTA rate limit reached. Watching will retry after a pause."},
        {{500, "{}"}, "CORVANTA event request failed (HTTP 500)."},
        {{302, "", {{"Location", "https://127.0.0.1:9/"}}},
         "CORVANTA event request failed (HTTP 302)."},
        {{200, "", {}, 0, true}, "CORVANTA is unreachable. Reconnect to continue."},
        {{200, std::string(auth::events_body_limit + 1, 'x')},
         "CORVANTA event response is too large."},
    };
    for (const auto& [reply, text] : cases) {
        rig->server().reply("/api/v1/events", reply);
        EXPECT_EQ(runtime->events_request("/api/v1/events", std::nullopt, false).error(), text);
    }
    // The limit itself is still allowed: a body of exactly events_body_limit bytes arrives whole,
    // and one more byte is refused above.
    rig->server().reply("/api/v1/events", 200, std::string(auth::events_body_limit, 'y'));
    auto full = runtime->events_request("/api/v1/events", std::nullopt, false);
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->body.size(), auth::events_body_limit);
}

// The last argument, true, turns the request into a PATCH with a fixed JSON body; the caller
// passes only the path and the expected account. The answer's body is handed back as for a read.
TEST_F(EventsGateway, AnAcknowledgementIsAPatchWithItsJsonBody) {
    rig->server().reply("/api/v1/events/e1/prints/p1", 200, R"({"ok":true})");
    auto answer = runtime->events_request("/api/v1/events/e1/prints/p1", 7, true);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->body, R"({"ok":true})");
    const auto patches = rig->server().requests_to("/api/v1/events/e1/prints/p1");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0]["method"], "PATCH");
    EXPECT_EQ(patches[0]["body"], R"({"isPrinted":true})");
    EXPECT_NE(patches[0]["headers"].dump().find("application/json"), std::string::npos);
}

}  // namespace
