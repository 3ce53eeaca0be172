// Ending a sign-in before it completes: auth_cancel while it waits and while it exchanges its
// code, and a desktop without a browser.
#include <gtest/gtest.h>

#include <thread>

#include "support/loopback_client.hpp"
#include "support_sign_in.hpp"

namespace {

using auth_tests::callback_request;
using testing_support::AccountRig;

// Starts sign-ins on a real host and ends them from outside: by auth_cancel, by a browser that
// cannot be opened, or by closing the host's input. A sign-in call stays open until the sign-in is
// over, so it is held as a future while other calls query or cancel it. After each cancel the
// waiting call has to return the cancel text, and the tests then look for leftovers such as a
// pending URL, an open port or a stored secret.
TEST(SignInCancel, CancelWhileWaitingEndsTheSignInAtOnce) {
    AccountRig rig;
    auto host = rig.start_host();
    auto signing_in = auth_tests::start_sign_in(rig, *host);
    const auto cancelled_at = std::chrono::steady_clock::now();
    EXPECT_EQ(host->call("auth_cancel"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_EQ(signing_in.answer.get(), (nlohmann::json{{"error", "Sign-in cancelled."}}));
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::milliseconds(1500));
    EXPECT_EQ(host->call("auth_pending_url"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_EQ(host->call("auth_reopen_browser"),
              (nlohmann::json{{"error", "Start sign-in first."}}));
    EXPECT_FALSE(testing_support::accepts_connections(signing_in.port));
    EXPECT_TRUE(rig.server().log().empty());
}

// Cancels in the gap between sending the code and receiving the tokens. The service may already
// have issued a refresh token by then, so dropping the answer is not enough: the token has to be
// revoked.
TEST(SignInCancel, CancelDuringASlowCodeExchangeRevokesTheNewTokenAndStoresNothing) {
    AccountRig rig;
    auto host = rig.start_host();
    // The reply must be slow enough for the cancel to arrive before the exchange is over.
    testing_support::ScriptedReply slow{200, auth_tests::token_body("rt-unwanted"), {}, 2.0};
    rig.server().reply("/api/oauth/token", slow);
    rig.server().reply("/api/oauth/revoke", 200, "");
    auto signing_in = auth_tests::start_sign_in(rig, *host);
    const std::string page = testing_support::exchange(
        signing_in.port, callback_request(signing_in.port, "code=c9&state=" + signing_in.state));
    // The 200 only means that the callback was accepted; the sign-in itself is still cancelled
    // afterwards.
    EXPECT_EQ(testing_support::parse_http_answer(page)->status, 200);
    // The exchange is under way once the service has the request.
    for (int i = 0; i < 100 && rig.server().requests_to("/api/oauth/token").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(rig.server().requests_to("/api/oauth/token").size(), 1u);
    EXPECT_EQ(host->call("auth_cancel"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_EQ(signing_in.answer.get(), (nlohmann::json{{"error", "Sign-in cancelled."}}));

    // Read after the sign-in has answered, so the revocation must have been sent before that
    // answer.
    const auto revokes = rig.server().requests_to("/api/oauth/revoke");
    ASSERT_EQ(revokes.size(), 1u);
    EXPECT_EQ(revokes[0]["form"],
              nlohmann::json::array({nlohmann::json{"client_id", AccountRig::client_id()},
                                     nlohmann::json{"token", "rt-unwanted"}}));
    // No profile request and no secret: the unwanted token is used for nothing except its own
    // revocation.
    EXPECT_TRUE(rig.server().requests_to("/api/v1/me").empty());
    EXPECT_EQ(rig.stored_secret(), std::nullopt);
    EXPECT_EQ(host->call("auth_session")["ok"]["profile"], nullptr);
}

// Covers both ways to start without a usable browser. The ordinary start fails and leaves nothing
// pending, while manualBrowser skips the opening and waits with a URL the user can copy.
TEST(SignInBrowser, WithoutAnHttpsHandlerTheBrowserTextAndANewSignInStarts) {
    AccountRig rig;
    // A desktop home of the same session whose folders name no https handler.
    auto host = rig.start_host({{"XDG_DATA_HOME", (rig.home() / "no-data-home").string()},
                                {"XDG_CONFIG_HOME", (rig.home() / "no-config-home").string()}});
    EXPECT_EQ(host->call_over_http("auth_sign_in").get(),
              (nlohmann::json{{"error",
                               "Could not open your browser. Check the default browser and try "
                               "again."}}));
    // The failed start must not stay pending, or the manual one below would be refused as already
    // open.
    EXPECT_EQ(host->call("auth_pending_url"), (nlohmann::json{{"ok", nullptr}}));

    auto manual = host->call_over_http("auth_sign_in", {{"manualBrowser", true}});
    nlohmann::json pending;
    // The sign-in runs beside these calls, so its URL may not be there yet; this allows up to 200
    // * 20 ms = 4 s.
    for (int i = 0; i < 200; ++i) {
        pending = host->call("auth_pending_url");
        if (!pending["ok"].is_null())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(pending["ok"].is_string()) << pending.dump();
    EXPECT_TRUE(pending["ok"].get<std::string>().starts_with("https://" + rig.server().host() +
                                                             "/oauth/authorize?"));
    // A failed reopening is only reported. The sign-in goes on waiting, as the refusal of a second
    // one just below shows.
    EXPECT_EQ(host->call("auth_reopen_browser"),
              (nlohmann::json{{"error",
                               "Could not open your browser. Check the default browser and try "
                               "again."}}));
    EXPECT_EQ(host->call_over_http("auth_sign_in").get(),
              (nlohmann::json{{"error", "Sign-in is already open in your browser."}}));
    EXPECT_EQ(host->call("auth_cancel"), (nlohmann::json{{"ok", nullptr}}));
    EXPECT_EQ(manual.get(), (nlohmann::json{{"error", "Sign-in cancelled."}}));
    EXPECT_TRUE(rig.browser().addresses().empty());
}

// Closing the input has to end the host even though a sign-in is waiting for its callback: exit
// code 0 within 5 s, with no cancel sent first.
TEST(SignInExit, EndOfInputEndsAWaitingSignIn) {
    AccountRig rig;
    auto host = rig.start_host();
    auto signing_in = auth_tests::start_sign_in(rig, *host);
    const auto closed_at = std::chrono::steady_clock::now();
    host->host().close_input();
    EXPECT_EQ(host->host().wait(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::seconds(5));
}

}  // namespace
