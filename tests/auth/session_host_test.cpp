// A session restored from the stored credential: the refresh, what each failed refresh leaves,
// sign-out, the process lock and the Secret Service's absence.
#include <gtest/gtest.h>

#include "platform/file_instance_lock.hpp"
#include "support/child_process.hpp"
#include "support_sign_in.hpp"

namespace {

using testing_support::AccountRig;
using testing_support::ScriptedReply;

// Joins the text by hand because the tests compare it with the stored secret as a plain string:
// key order and the absence of spaces both matter. The token goes in unescaped, so it must hold no
// quote or backslash. The same helper seeds the store and states what a refresh should leave
// there.
std::string credential(const std::string& refresh_token) {
    return R"({"client_id":")" + AccountRig::client_id() + R"(","refresh_token":")" +
           refresh_token + R"("})";
}

// A signed-out answer still sits under "ok", with the reason, if there is one, in the inner
// "error". Without an argument that note is JSON null. Operations that fail outright are compared
// with a top-level {"error": text} instead, so the two shapes must not be mixed up.
nlohmann::json signed_out_view(const nlohmann::json& note = nullptr) {
    return {{"ok", {{"profile", nullptr}, {"error", note}, {"clientId", AccountRig::client_id()}}}};
}

class StoredSession : public ::testing::Test {
  protected:
    // The secret goes in before the host starts, so each test begins like a restart with
    // "rt-stored" left over from an earlier run.
    void SetUp() override {
        rig.store_secret(credential("rt-stored"));
        host = rig.start_host();
    }

    // Declared before the host so that it is destroyed after it: members are torn down in reverse
    // order, and the host's server and keyring must outlive it.
    AccountRig rig;
    std::unique_ptr<testing_support::AccountHost> host;
};

// One auth_session call makes two requests, the refresh and then the profile, and the rotated
// token replaces the stored one.
TEST_F(StoredSession, RestartRefreshesOnceAndStoresTheNewToken) {
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-new", "at-new"));
    rig.server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    const nlohmann::json view = host->call("auth_session");
    EXPECT_EQ(view["ok"]["profile"]["email"], "ada@example.test") << view.dump();
    EXPECT_EQ(view["ok"]["error"], nullptr);
    const auto refreshes = rig.server().requests_to("/api/oauth/token");
    ASSERT_EQ(refreshes.size(), 1u);
    // A braced pair of strings becomes a two-element JSON array. The outer json::array is needed
    // because a plain brace list of such pairs would turn into an object, which would lose the
    // order of the form fields that this comparison checks.
    EXPECT_EQ(refreshes[0]["form"],
              nlohmann::json::array({nlohmann::json{"client_id", AccountRig::client_id()},
                                     nlohmann::json{"grant_type", "refresh_token"},
                                     nlohmann::json{"refresh_token", "rt-stored"}}));
    EXPECT_EQ(rig.stored_secret(), credential("rt-new"));

    // The cached profile answers without a request; recheck asks for it again.
    EXPECT_EQ(host->call("auth_session"), view);
    // Still the two requests of the first call, one refresh and one profile.
    EXPECT_EQ(rig.server().log().size(), 2u);
    rig.server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    EXPECT_EQ(host->call("auth_session", {{"recheck", true}}), view);
    EXPECT_EQ(rig.server().requests_to("/api/v1/me").size(), 2u);
    // The recheck reused the access token it already had: the profile count rose to two while the
    // refresh count stayed at one.
    EXPECT_EQ(rig.server().requests_to("/api/oauth/token").size(), 1u);
}

// Runs all the failures through one host. For each row a single call must send the token once,
// answer the row's text and delete the stored item; a second call must then find nothing to send.
// Because the host keeps running, the rows also show that it picks up a newly stored credential
// after a failure.
TEST_F(StoredSession, EveryFailedRefreshDeletesTheItemAndItsTokenIsSentOnce) {
    const std::string invalid = "CORVANTA returned an invalid token response. Sign in again.";
    // Expected where no usable answer arrives in time. The host cannot tell whether the server has
    // already used up the token, so it drops the token instead of sending it again.
    const std::string unconfirmed =
        "The token request could not be confirmed. Sign in again; it will not be retried.";
    const std::string generic_302 = "CORVANTA account request failed (HTTP 302). Try again.";
    struct Case {
        std::string what;
        ScriptedReply reply;
        std::string text;
    };
    // The rows with 0 and 86401 sit just outside the accepted lifetime; 86400 is accepted in the
    // array-form test below. The duplicate-key row matters because an ordinary JSON parse keeps
    // one of the two values and would let the body through. The oversized row is valid JSON whose
    // padding alone is 4 MiB, so only its size can make it fail. The last row carries a good token
    // body that merely comes too late.
    const std::vector<Case> cases{
        {"token type mac",
         {200, R"({"access_token":"a","refresh_token":"r","token_type":"mac","expires_in":60})"},
         invalid},
        {"expires_in 0",
         {200, R"({"access_token":"a","refresh_token":"r","token_type":"bearer","expires_in":0})"},
         invalid},
        {"expires_in 86401",
         {200,
          R"({"access_token":"a","refresh_token":"r","token_type":"bearer","expires_in":86401})"},
         invalid},
        {"expires_in negative",
         {200, R"({"access_token":"a","refresh_token":"r","token_type":"bearer","expires_in":-5})"},
         invalid},
        {"empty access token",
         {200, R"({"access_token":"","refresh_token":"r","token_type":"bearer","expires_in":60})"},
         invalid},
        {"duplicate key",
         {200,
          R"({"access_token":"a","access_token":"b","refresh_token":"r","token_type":"bearer","expires_in":60})"},
         invalid},
        {"array too short", {200, R"(["a","r","bearer"])"}, invalid},
        {"not JSON", {200, "<html>"}, invalid},
        {"body over 4 MiB",
         {200,
          R"({"access_token":"a","refresh_token":"r","token_type":"bearer","expires_in":60,"pad":")" +
              std::string(4 * 1024 * 1024, 'x') + "\"}"},
         invalid},
        {"429 with Retry-After",
         {429, "", {{"Retry-After", "30"}}},
         "Too many requests. Try again later (Retry-After: 30)."},
        {"429 without Retry-After", {429, ""}, "Too many requests. Try again later."},
        {"429 with an unprintable Retry-After",
         {429, "", {{"Retry-After", "30\x01"}}},
         "Too many requests. Try again later."},
        {"invalid_grant",
         {400, R"({"error":"invalid_grant"})"},
         "Your session has expired. Sign in again."},
        {"invalid_client",
         {401, R"({"error":"invalid_client"})"},
         "This CORVANTA app registration is unavailable. Contact support."},
        {"302 not followed",
         {302, "", {{"Location", "https://127.0.0.1:9/elsewhere"}}},
         generic_302},
        {"500 not JSON", {500, "oops"}, "CORVANTA account request failed (HTTP 500). Try again."},
        {"no answer", {200, "", {}, 0, true}, unconfirmed},
        {"16 s delay", {200, auth_tests::token_body("rt-late"), {}, 16}, unconfirmed},
    };
    // One ScriptedReply is queued per row and used up by that row's single refresh.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string stored = "rt-" + std::to_string(i);
        // Row 0 uses the "rt-stored" item from SetUp. Later rows need a new item because the row
        // before had its own deleted; row 3, for instance, stores and expects to send "rt-3".
        if (i > 0)
            rig.store_secret(credential(stored));
        const std::string sent = i > 0 ? stored : "rt-stored";
        // Keeps the request counts below per row rather than cumulative.
        rig.server().clear_log();
        rig.server().reply("/api/oauth/token", c.reply);
        // The extra parentheses are required: the preprocessor does not treat braces as grouping,
        // so the comma inside would split the macro argument.
        EXPECT_EQ(host->call("auth_session"), (nlohmann::json{{"error", c.text}})) << c.what;
        const auto refreshes = rig.server().requests_to("/api/oauth/token");
        // An ASSERT, since the next line indexes the first request; a miss here ends the whole
        // test, not just the row.
        ASSERT_EQ(refreshes.size(), 1u) << c.what;
        // Index 2 is the refresh_token pair, after client_id and grant_type.
        EXPECT_EQ(refreshes[0]["form"][2], (nlohmann::json{"refresh_token", sent})) << c.what;
        EXPECT_EQ(rig.stored_secret(), std::nullopt) << c.what;
        // Nothing left to send again: signed out.
        EXPECT_EQ(host->call("auth_session"), signed_out_view()) << c.what;
        // The count is taken again after the second call, which proves that the deleted token was
        // not sent a second time.
        EXPECT_EQ(rig.server().requests_to("/api/oauth/token").size(), 1u) << c.what;
    }
}

// A 401 on the profile is answered with one refresh and one more try. If the retry also gets a
// 401, the session ends even though the refresh itself succeeded, so a server that keeps refusing
// cannot cause an endless loop.
TEST_F(StoredSession, AProfile401RefreshesOnceAndASecond401SignsOut) {
    // Replies are queued per path and used in order, so a single call runs token rt-a, profile
    // 401, token rt-b, profile 200.
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-a", "at-a"));
    rig.server().reply("/api/v1/me", 401, "");
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-b", "at-b"));
    rig.server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    EXPECT_EQ(host->call("auth_session")["ok"]["profile"]["id"], 7);
    const auto profiles = rig.server().requests_to("/api/v1/me");
    ASSERT_EQ(profiles.size(), 2u);
    // The retry must carry the access token from the second refresh; repeating at-a would earn the
    // same 401.
    EXPECT_NE(profiles[1]["headers"].dump().find("Bearer at-b"), std::string::npos);
    EXPECT_EQ(rig.stored_secret(), credential("rt-b"));

    // The first half left a cached profile, so only a recheck reaches this 401.
    rig.server().reply("/api/v1/me", 401, "");
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-c", "at-c"));
    rig.server().reply("/api/v1/me", 401, "");
    // Here the expiry text is a note inside a signed-out "ok" view, whereas a refused refresh
    // gives the same text as a top-level error.
    EXPECT_EQ(host->call("auth_session", {{"recheck", true}}),
              signed_out_view("Your session has expired. Sign in again."));
    EXPECT_EQ(rig.stored_secret(), std::nullopt);
    // The note is reported once; the next call answers plainly signed out.
    EXPECT_EQ(host->call("auth_session"), signed_out_view());
}

// A bad profile answer, unlike a bad token answer, does not cost the user the credential. No
// profile is cached after a failure, so each of the four calls asks for it again while reusing the
// access token from the single refresh.
TEST_F(StoredSession, AProfileThatIsNotOneKeepsTheSessionAndSaysWhy) {
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-a"));
    rig.server().reply("/api/v1/me", 200, R"({"id":-1,"name":"A","email":"e"})");
    const std::string unexpected =
        "CORVANTA returned an unexpected account format. Your local files are unchanged.";
    EXPECT_EQ(host->call("auth_session"), signed_out_view(unexpected));
    // Each id would be acceptable alone; it is the repeated key that makes the profile invalid.
    rig.server().reply("/api/v1/me", 200, R"({"id":1,"id":2,"name":"A","email":"e"})");
    EXPECT_EQ(host->call("auth_session"), signed_out_view(unexpected));
    rig.server().reply(
        "/api/v1/me", 200,
        R"({"id":1,"name":"A","email":"e","pad":")" + std::string(4 * 1024 * 1024, 'x') + R"("})");
    EXPECT_EQ(host->call("auth_session"), signed_out_view(unexpected));
    rig.server().reply("/api/v1/me", 503, "");
    EXPECT_EQ(host->call("auth_session"),
              signed_out_view("CORVANTA account request failed (HTTP 503). Try again."));
    // One refresh for four calls: the session itself survived each rejected profile.
    EXPECT_EQ(rig.server().requests_to("/api/oauth/token").size(), 1u);
    EXPECT_EQ(rig.stored_secret(), credential("rt-a"));
}

TEST_F(StoredSession, TheArrayFormAndACapitalBearerAreAccepted) {
    // The positional order is access token, refresh token, type, lifetime. The type is matched
    // without regard to case, and 86400 is the largest lifetime accepted, one below the refused
    // 86401.
    rig.server().reply("/api/oauth/token", 200, R"(["at-a","rt-array","Bearer",86400])");
    rig.server().reply("/api/v1/me", 200, R"({"id":7,"name":"Ada","email":"a@e.test"})");
    const nlohmann::json view = host->call("auth_session");
    // This profile body has no avatarUrl, and the answer fills it in as null rather than leaving
    // the key out.
    EXPECT_EQ(view["ok"]["profile"],
              (nlohmann::json{
                  {"id", 7}, {"name", "Ada"}, {"email", "a@e.test"}, {"avatarUrl", nullptr}}));
    EXPECT_EQ(rig.stored_secret(), credential("rt-array"));
}

TEST_F(StoredSession, SignOutRevokesTheStoredTokenAndDeletesTheItem) {
    // The refresh replaces "rt-stored" with "rt-live", so the revoke form below shows that
    // sign-out sends the current token and not the one the host started with.
    rig.server().reply("/api/oauth/token", 200, auth_tests::token_body("rt-live"));
    rig.server().reply("/api/v1/me", 200, auth_tests::kProfileBody);
    ASSERT_FALSE(host->call("auth_session")["ok"]["profile"].is_null());
    rig.server().reply("/api/oauth/revoke", 200, "");
    EXPECT_EQ(host->call("auth_sign_out"), signed_out_view());
    const auto revokes = rig.server().requests_to("/api/oauth/revoke");
    ASSERT_EQ(revokes.size(), 1u);
    EXPECT_EQ(revokes[0]["form"],
              nlohmann::json::array({nlohmann::json{"client_id", AccountRig::client_id()},
                                     nlohmann::json{"token", "rt-live"}}));
    EXPECT_EQ(rig.stored_secret(), std::nullopt);
    EXPECT_EQ(host->call("auth_session"), signed_out_view());

    // The notes: revocation refused, nothing stored, the item unreadable.
    rig.store_secret(credential("rt-again"));
    // The item was written to the store after the host had signed out, so the host has to read it
    // from there to revoke it. A refused revocation adds a note but does not hold back the
    // deletion.
    rig.server().reply("/api/oauth/revoke", 500, "");
    EXPECT_EQ(
        host->call("auth_sign_out"),
        signed_out_view("Signed out on this device. Server revocation could not be confirmed."));
    EXPECT_EQ(rig.stored_secret(), std::nullopt);
    // With nothing stored there is nothing to revoke, so the answer has no note and no request is
    // made.
    EXPECT_EQ(host->call("auth_sign_out"), signed_out_view());
    // No token can be read from this item, so it is deleted without a request and the note says
    // that revocation is unconfirmed.
    rig.store_secret("not json");
    EXPECT_EQ(host->call("auth_sign_out"),
              signed_out_view("Server revocation could not be confirmed because secure storage "
                              "was unavailable."));
    EXPECT_EQ(rig.stored_secret(), std::nullopt);
    // The log was not cleared, so these are the requests for "rt-live" and "rt-again"; the empty
    // and unreadable cases added none.
    EXPECT_EQ(rig.server().requests_to("/api/oauth/revoke").size(), 2u);
}

// An item that cannot be used is refused before it reaches the server and stays in the store, in
// contrast to a failed refresh, which deletes it. Malformed JSON, a repeated key or a missing
// client_id gives the "invalid" text; a foreign client_id or an empty token gives the "do not
// match" text.
TEST_F(StoredSession, StoredItemsThatAreNotOursAreRefusedAndKept) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"not json", "Stored account credentials are invalid. Sign out and sign in again."},
        {R"({"client_id":"x","client_id":"y","refresh_token":"r"})",
         "Stored account credentials are invalid. Sign out and sign in again."},
        {R"({"refresh_token":"r"})",
         "Stored account credentials are invalid. Sign out and sign in again."},
        {R"({"client_id":"zz_11111111111111111111111111111111","refresh_token":"r"})",
         "Stored account credentials do not match this application."},
        {credential(""), "Stored account credentials do not match this application."},
    };
    for (const auto& [stored, text] : cases) {
        rig.store_secret(stored);
        EXPECT_EQ(host->call("auth_session"), (nlohmann::json{{"error", text}})) << stored;
        // Compared byte for byte, so the host must not rewrite the item either.
        EXPECT_EQ(rig.stored_secret(), stored);
    }
    // The positional form of a credential is read like the object.
    rig.store_secret("[\"" + AccountRig::client_id() + "\",\"rt-positional\"]");
    rig.server().reply("/api/oauth/token", 400, R"({"error":"invalid_grant"})");
    EXPECT_EQ(host->call("auth_session"),
              (nlohmann::json{{"error", "Your session has expired. Sign in again."}}));
    // Being the first token request in the log, it also proves that none of the refused items
    // above was sent.
    EXPECT_EQ(rig.server().requests_to("/api/oauth/token")[0]["form"][2],
              (nlohmann::json{"refresh_token", "rt-positional"}));
}

// The lock is held by a separate process, as a second application window would hold it. The
// refresh must wait for a while, then give up without touching the server or the stored token.
TEST_F(StoredSession, AHeldProcessLockMakesTheRefreshGiveUpAfterThreeSeconds) {
    // The flock command can create the lock file but not its parent folder.
    std::filesystem::create_directories(rig.data());
    const std::filesystem::path lock_file = rig.data() / "oauth.lock";
    // flock runs the shell command only once it has the lock, so the line "held" is the signal
    // that the lock is taken. The sleep of 30 seconds outlasts the host's wait.
    testing_support::ChildProcess holder({"flock", lock_file.string(), "-c", "echo held; sleep 30"},
                                         {{"PATH", "/usr/bin:/bin"}});
    ASSERT_EQ(holder.read_line(std::chrono::seconds(10)), "held");
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(host->call("auth_session"),
              (nlohmann::json{{"error",
                               "Account access is busy in another application window. "
                               "Try again shortly."}}));
    const auto waited = std::chrono::steady_clock::now() - asked;
    // The lower bound allows 100 ms of slack under three seconds; the upper one leaves room for a
    // slow machine but still catches a wait for the holder to finish.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::seconds(6));
    EXPECT_TRUE(rig.server().log().empty());
    EXPECT_EQ(rig.stored_secret(), credential("rt-stored"));
}

// The item exists but cannot be reached, so reading and deleting each report their own error
// instead of a signed-out view, and neither call sends a request.
TEST_F(StoredSession, ALockedKeyringFailsTheReadAndTheDelete) {
    rig.keyring().lock();
    EXPECT_EQ(host->call("auth_session"),
              (nlohmann::json{{"error",
                               "Could not read macOS Keychain / Windows Credential "
                               "Manager. Allow account access and try again."}}));
    EXPECT_EQ(host->call("auth_sign_out"),
              (nlohmann::json{{"error",
                               "Could not remove credentials from secure storage. Try "
                               "signing out again."}}));
    EXPECT_TRUE(rig.server().log().empty());
}

// Stands outside the fixture because the host must start with a changed environment: its session
// bus address names a socket path that does not exist, so connecting to the bus fails.
TEST(NoSecretService, EveryAccountOperationAnswersTheStorageText) {
    AccountRig rig;
    auto host = rig.start_host(
        {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (rig.home() / "no-bus").string()}});
    const nlohmann::json text{{"error", "Could not open secure account storage."}};
    EXPECT_EQ(host->call("auth_session"), text);
    EXPECT_EQ(host->call("auth_sign_out"), text);
    EXPECT_TRUE(rig.server().log().empty());
}

}  // namespace
