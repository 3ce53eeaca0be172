/*
 * Sends requests to the events API on behalf of the signed-in account and turns failures into
 * texts for the user. Runtime::events_request first checks the path, then takes the session lock
 * and keeps it until it returns, renewing the tokens and fetching the profile where needed. The
 * account is compared with the caller's expectation before each send. A first 401 leads to one
 * renewal and one more attempt, after which the answer stands.
 */
#include "auth/events_gateway.hpp"

#include "auth/account_http.hpp"
#include "auth/runtime.hpp"

namespace auth {

namespace {

constexpr std::string_view events_prefix = "/api/v1/events";
// Tokens are renewed this long before they expire, so that one does not run out on the way: with
// expires_at 1000 the renewal starts at 940, while 939 still uses the old token.
constexpr std::uint64_t refresh_margin_seconds = 60;
constexpr const char* sign_in_again_text = "Sign in again.";

std::string status_text(long status) {
    switch (status) {
        case 401:
            return "Your session has expired. Sign in again.";
        case 403:
            return "This account cannot access these CORVANTA events.";
        case 404:
            return "Event or sheet is unavailable to this account.";
        case 429:
            return "CORVANTA rate limit reached. Watching will retry after a pause.";
        default:
            return "CORVANTA event request failed (HTTP " + std::to_string(status) + ").";
    }
}

// Fetches the profile into the session; the text when that fails or leaves no session.
Status refresh_profile(const Runtime& runtime, SessionSlot& slot) {
    Profile profile = TRY(runtime.profile(slot));
    // The profile call receives the slot itself and can leave it empty, so it is tested again
    // before being written through.
    if (!slot)
        return fail(sign_in_again_text);
    slot->profile = std::move(profile);
    return {};
}

platform::HttpRequest events_http_request(const Runtime& runtime, const Session& session,
                                          std::string_view path, bool acknowledge) {
    platform::HttpRequest request{acknowledge ? "PATCH" : "GET",
                                  api_url(runtime.cloud, path),
                                  {{"Authorization", "Bearer " + session.tokens.access_token}},
                                  {}};
    // A poll or an acknowledgement cut at exit is asked again by the next run.
    request.ends_at_exit = true;
    if (acknowledge) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = R"({"isPrinted":true})";
    }
    return request;
}

}  // namespace

std::optional<std::string> events_path_error(std::string_view path) {
    // The prefix must stand alone or be followed by "?" or "/"; a plain prefix test would also let
    // "/api/v1/eventsource" through.
    if (path != events_prefix && !path.starts_with(std::string(events_prefix) + "?") &&
        !path.starts_with(std::string(events_prefix) + "/"))
        return "Invalid CORVANTA event request.";
    // Line breaks could split the request, "#" would cut the path off as a fragment, and ".."
    // could climb out of the prefix, as in "/api/v1/events/../other". The test covers the query as
    // well.
    if (path.find_first_of("\n\r#\\") != std::string_view::npos ||
        path.find("..") != std::string_view::npos)
        return "Invalid event request.";
    return std::nullopt;
}

Result<EventsAnswer> Runtime::events_request(std::string_view path,
                                             std::optional<std::uint64_t> expected_account,
                                             bool acknowledge) {
    if (auto refused = events_path_error(path))
        return fail(std::move(*refused));
    // Held across the network calls below, so the session cannot be swapped between the account
    // check and the send. Other users of the session wait meanwhile.
    auto slot = session.lock();
    if (slot.poisoned())
        return fail(session_unavailable_text);
    if (!*slot || now() + refresh_margin_seconds >= (*slot)->expires_at)
        TRY(refresh(*slot));
    if (!*slot || !(*slot)->profile)
        TRY(refresh_profile(*this, *slot));
    // Runs at most twice, because the second round has `retryable` false and every path in it
    // returns.
    for (bool retryable = true;; retryable = false) {
        if (!*slot)
            return fail("Sign in to CORVANTA to continue.");
        if (!(*slot)->profile)
            return fail("Check your account before watching events.");
        const std::uint64_t account_id = (*slot)->profile->id;
        // Inside the loop on purpose: the profile is fetched anew after a 401, so the account is
        // compared again before the second send.
        if (expected_account && *expected_account != account_id)
            return fail("Account changed. Stop watching and choose an event again.");
        platform::HttpClient http = TRY(client(cloud));
        auto response = http.send(events_http_request(*this, **slot, path, acknowledge));
        if (!response)
            return fail("CORVANTA is unreachable. Reconnect to continue.");
        if (response->status == 401 && retryable) {
            TRY(refresh(*slot));
            TRY(refresh_profile(*this, *slot));
            continue;
        }
        // A second 401 ends up here and is reported as an expired session.
        if (response->status < 200 || response->status > 299)
            return fail(status_text(response->status));
        // A body that was cut off, by the limit or by the connection, is a failure and is never
        // handed out as a shorter answer.
        if (response->body_over_limit)
            return fail("CORVANTA event response is too large.");
        if (response->body_interrupted)
            return fail("CORVANTA response interrupted.");
        return EventsAnswer{account_id, std::move(response->body)};
    }
}

}  // namespace auth
