// Refreshing the session from the stored credential, the account profile, sign-out and the
// restoring of a session on request.
#include "auth/account_http.hpp"
#include "auth/runtime.hpp"

namespace auth {

namespace {

constexpr const char* sign_in_to_continue_text = "Sign in to continue.";
constexpr const char* unreachable_text =
    "Could not reach CORVANTA. Check your internet connection and try again.";
constexpr const char* expired_text = "Your session has expired. Sign in again.";
constexpr const char* unexpected_profile_text =
    "CORVANTA returned an unexpected account format. Your local files are unchanged.";
// A session with this much time left or less is refreshed before use.
constexpr std::uint64_t refresh_margin_seconds = 60;

Session fresh_session(Tokens tokens) {
    // Read before `tokens` is moved into the session. The profile starts empty, so restore fetches
    // it again after a refresh.
    const std::uint64_t expires_at = now() + tokens.expires_in;
    return Session{std::move(tokens), std::nullopt, expires_at};
}

// Only a request without an answer is an error here; a 401 or any other status is returned for the
// caller to judge.
Result<platform::HttpResponse> get_profile(const CloudSettings& cloud,
                                           const std::string& access_token) {
    platform::HttpClient http = TRY(client(cloud));
    auto response = http.send(platform::HttpRequest{
        "GET", api_url(cloud, "/api/v1/me"), {{"Authorization", "Bearer " + access_token}}, {}});
    if (!response)
        return fail(unreachable_text);
    return std::move(response).take();
}

}  // namespace

// Trades the stored refresh token for new tokens. The credential is read after the process lock is
// taken, so a token that another holder of the lock has just replaced is not sent from an old
// copy. If the lock or the read fails, the slot stays as it was; after a failed request or save it
// is empty.
Status Runtime::refresh(SessionSlot& slot) const {
    const ProcessLock held = TRY(process_lock());
    std::optional<Credential> stored = TRY(credential());
    if (!stored)
        return fail("Sign in to CORVANTA to continue.");
    auto tokens = token_request(
        cloud, {{"grant_type", "refresh_token"}, {"refresh_token", stored->refresh_token}});
    if (!tokens) {
        // The stored token may have been spent: it is never sent again.
        slot.reset();
        // A failed cleanup is added to the request's own error, so the user learns of both.
        if (!forget())
            return fail(std::move(tokens).error() +
                        " Secure storage cleanup also failed; sign out before retrying.");
        return fail(std::move(tokens).error());
    }
    // Saved before the slot is filled, so a new session is held in memory only once its tokens are
    // stored. If saving fails, both are given up.
    if (!save(*tokens)) {
        slot.reset();
        (void)forget();
        return fail("Could not save the replacement session securely. Sign in again.");
    }
    slot = fresh_session(std::move(tokens).take());
    return {};
}

Result<Profile> Runtime::profile(SessionSlot& slot) const {
    if (!slot)
        return fail(sign_in_to_continue_text);
    platform::HttpResponse response = TRY(get_profile(cloud, slot->tokens.access_token));
    // A 401 earns one refresh and one more try; a second 401 ends the session and forgets the
    // credential. Any other failing status leaves the session in place.
    if (response.status == 401) {
        TRY(refresh(slot));
        if (!slot)
            return fail(sign_in_to_continue_text);
        response = TRY(get_profile(cloud, slot->tokens.access_token));
        if (response.status == 401) {
            slot.reset();
            TRY(forget());
            return fail(expired_text);
        }
    }
    if (response.status < 200 || response.status > 299)
        return fail(http_error(response));
    if (response.body_over_limit || response.body_interrupted)
        return fail(unexpected_profile_text);
    auto profile = read_profile(response.body);
    if (!profile)
        return fail(unexpected_profile_text);
    return std::move(profile).take();
}

Result<View> Runtime::sign_out() {
    // Raised before waiting for the session, so code that compares generations sees the change
    // even while another call holds the slot.
    generation.fetch_add(1);
    auto slot = session.lock();
    if (slot.poisoned())
        return fail(session_unavailable_text);
    const ProcessLock held = TRY(process_lock());
    // Read before forget, because revoke needs the refresh token. A failed read is kept for later,
    // so the local session is cleared all the same.
    const Result<std::optional<Credential>> stored = credential();
    slot->reset();
    const Status forgotten = forget();
    std::optional<std::string> note;
    if (!stored) {
        note = "Server revocation could not be confirmed because secure storage was unavailable.";
    } else if (*stored) {
        TRY(client(cloud));
        if (!revoke(cloud, (*stored)->refresh_token))
            note = "Signed out on this device. Server revocation could not be confirmed.";
    }
    // A credential that could not be removed outranks the note about revocation and is returned as
    // an error.
    if (!forgotten)
        return fail(forgotten.error());
    return view(std::nullopt, std::move(note));
}

Result<View> Runtime::restore(bool recheck) {
    auto slot = session.lock();
    if (slot.poisoned())
        return fail(session_unavailable_text);
    bool refresh_first = false;
    if (!*slot) {
        // Nothing in memory and nothing stored means signed out: an empty view without a message,
        // and no request is sent.
        if (!TRY(credential()))
            return view(std::nullopt, std::nullopt);
        refresh_first = true;
    } else {
        // With expires_at at 1000, the refresh starts from 940 on.
        refresh_first = now() + refresh_margin_seconds >= (*slot)->expires_at;
    }
    if (refresh_first)
        TRY(refresh(*slot));
    // A known profile is enough unless a recheck is asked for; after a refresh there is none, so
    // the request below is made.
    if (!recheck && *slot && (*slot)->profile)
        return view((*slot)->profile, std::nullopt);
    auto profile = this->profile(*slot);
    // A failed profile request becomes the view's message, whereas a failed refresh above is
    // returned as an error.
    if (!profile)
        return view(std::nullopt, std::move(profile).error());
    if (*slot)
        (*slot)->profile = *profile;
    return view(std::move(profile).take(), std::nullopt);
}

}  // namespace auth
