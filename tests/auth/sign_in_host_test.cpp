// The browser sign-in through the test host, against the fake account service and a private
// Secret Service.
#include <gtest/gtest.h>

#include <regex>

#include "support/loopback_client.hpp"
#include "support_sign_in.hpp"

namespace {

using auth_tests::callback_request;
using auth_tests::start_sign_in;
using testing_support::AccountRig;
using testing_support::ScriptedReply;

// Listed in the order the callback page sends them. The test compares by position and later reads
// index 3 for the policy and index 6 for the length, so a change of order must be carried into
// those lines too.
const std::vector<std::string> kPageHeaders{
    "Content-Type",           "Cache-Control", "Referrer-Policy", "Content-Security-Policy",
    "X-Content-Type-Options", "Connection",    "Content-Length"};

// Follows one sign-in from end to end: the address given to the browser, the callback, the page it
// gets back, the code exchange, the profile request and the stored credential. The values seen
// early (state, port, challenge) are checked against what is sent later.
TEST(SignIn, MainRoadStoresTheRefreshTokenAndAnswersTheProfile) {
    AccountRig rig;
    auto host = rig.start_host();
    // Both replies are queued before the sign-in starts, because the host goes on to these
    // requests by itself once the callback arrives.
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-1"));
    rig.server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    auto signing_in = start_sign_in(rig, *host);

    const auto pairs = auth_tests::query_pairs(signing_in.url);
    ASSERT_EQ(pairs.size(), 6u);
    const std::vector<std::string> keys{"response_type",         "client_id",
                                        "redirect_uri",          "code_challenge",
                                        "code_challenge_method", "state"};
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(pairs[i].first, keys[i]);
    // Checks the raw address, since the decoded pairs cannot show that redirect_uri was
    // percent-encoded: %3A%2F%2F stands for "://".
    EXPECT_TRUE(signing_in.url.starts_with(
        "https://" + rig.server().host() + "/oauth/authorize?response_type=code&client_id=" +
        AccountRig::client_id() + "&redirect_uri=http%3A%2F%2F127.0.0.1%3A"))
        << signing_in.url;
    EXPECT_EQ(pairs[2].second, "http://127.0.0.1:" + std::to_string(signing_in.port) + "/callback");
    EXPECT_EQ(pairs[4].second, "S256");
    // 43 is the length of 32 bytes in base64url without padding.
    EXPECT_EQ(signing_in.state.size(), 43u);
    // While the sign-in waits, the same address can be fetched again.
    EXPECT_EQ(host->call("auth_pending_url"), (nlohmann::json{{"ok", signing_in.url}}));

    // The callback must return the state from the address, which ties it to this sign-in.
    const auto page = testing_support::parse_http_answer(testing_support::exchange(
        signing_in.port,
        callback_request(signing_in.port, "code=the-code&state=" + signing_in.state)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    ASSERT_EQ(page->headers.size(), kPageHeaders.size());
    for (std::size_t i = 0; i < kPageHeaders.size(); ++i)
        EXPECT_EQ(page->headers[i].first, kPageHeaders[i]);
    EXPECT_EQ(page->headers[6].second, std::to_string(page->body.size()));
    // The nonce in the policy header must equal the one on the script tag, or a browser would
    // refuse to run the page's script.
    std::smatch policy_nonce, script_nonce;
    ASSERT_TRUE(std::regex_search(page->headers[3].second, policy_nonce,
                                  std::regex("script-src 'nonce-([A-Za-z0-9_-]{43})'")));
    ASSERT_TRUE(std::regex_search(page->body, script_nonce,
                                  std::regex("<script nonce=\"([A-Za-z0-9_-]{43})\">")));
    EXPECT_EQ(policy_nonce[1], script_nonce[1]);
    EXPECT_NE(page->body.find("history.replaceState"), std::string::npos);

    // Blocks until the sign-in call returns. The served profile also has a "plan" field, which
    // must not appear in the answer.
    const nlohmann::json answer = signing_in.answer.get();
    EXPECT_EQ(
        answer,
        nlohmann::json::parse(
            R"({"ok":{"profile":{"id":7,"name":"Ada Example","email":"ada@example.test","avatarUrl":null},"error":null,"clientId":")" +
            AccountRig::client_id() + "\"}}"));

    const auto token_requests = rig.server().requests_to("/api/oauth/token");
    ASSERT_EQ(token_requests.size(), 1u);
    const auto form = token_requests[0].at("form");
    ASSERT_EQ(form.size(), 5u);
    EXPECT_EQ(form[0], (nlohmann::json{"client_id", AccountRig::client_id()}));
    EXPECT_EQ(form[1], (nlohmann::json{"grant_type", "authorization_code"}));
    EXPECT_EQ(form[2], (nlohmann::json{"code", "the-code"}));
    // The exchange has to repeat the redirect_uri of the authorize address exactly, port included.
    EXPECT_EQ(form[3], (nlohmann::json{"redirect_uri", pairs[2].second}));
    EXPECT_EQ(form[4][0], "code_verifier");
    // The verifier appears first in this form; hashing it must give the challenge sent earlier in
    // the address, as PKCE with S256 requires.
    EXPECT_EQ(auth_tests::base64url_sha256(form[4][1]), signing_in.verifier_challenge);
    const auto profile_requests = rig.server().requests_to("/api/v1/me");
    ASSERT_EQ(profile_requests.size(), 1u);
    EXPECT_NE(profile_requests[0].at("headers").dump().find("Bearer at-1"), std::string::npos);

    EXPECT_EQ(rig.stored_secret(),
              R"({"client_id":")" + AccountRig::client_id() + R"(","refresh_token":"rt-1"})");
    // Once the sign-in is over, the callback port is closed and no address is pending.
    EXPECT_FALSE(testing_support::accepts_connections(signing_in.port));
    EXPECT_EQ(host->call("auth_pending_url"), (nlohmann::json{{"ok", nullptr}}));
}

}  // namespace
