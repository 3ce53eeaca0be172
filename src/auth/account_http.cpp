/*
 * Sends the account's form requests and turns their outcomes into tokens, a yes or no, or a text
 * for the user. token_request and revoke each build a client of their own, post a form and judge
 * the status. http_error picks its text from the status, the Retry-After header and the "error"
 * member of a JSON body; apart from the header value, the text is fixed wording, so nothing of the
 * body is shown.
 */
#include "auth/account_http.hpp"

#include <charconv>
#include <chrono>

#include "json/value.hpp"

namespace auth {

namespace {

constexpr const char* client_failed_text = "Could not initialize secure account connection.";
constexpr const char* token_unconfirmed_text =
    "The token request could not be confirmed. Sign in again; it will not be retried.";
constexpr const char* token_invalid_text =
    "CORVANTA returned an invalid token response. Sign in again.";

bool successful(long status) {
    return status >= 200 && status <= 299;
}

// The value ends up in a user message, so one control or non-ASCII byte rejects it whole; tabs and
// spaces pass.
bool printable_header_value(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E))
            return false;
    }
    return true;
}

// None for a body that was cut short, is not a JSON object or has no text under "error";
// http_error then falls back to its general message.
std::optional<std::string> error_code(const platform::HttpResponse& response) {
    if (response.body_over_limit || response.body_interrupted)
        return std::nullopt;
    auto body = json::parse(response.body);
    if (!body || body->kind != json::Kind::Object)
        return std::nullopt;
    // A repeated member: the last one counts, as in a JSON object read into a map.
    std::optional<std::string> code;
    for (const auto& [key, member] : body->members) {
        // A later member that is not a string also clears an earlier code: "error" given as "a"
        // and then as 5 yields none.
        if (key == "error")
            code = member.kind == json::Kind::String ? std::optional<std::string>(member.text)
                                                     : std::nullopt;
    }
    return code;
}

std::string decimal(long number) {
    // Enough for a 64-bit number, at most 20 characters with its sign, so to_chars cannot run out
    // of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
}

}  // namespace

Result<platform::HttpClient> client(const CloudSettings& cloud) {
    platform::HttpClientOptions options;
    options.ca_file = cloud.ca_file;
    auto made = platform::HttpClient::create(std::move(options));
    if (!made)
        return fail(client_failed_text);
    return std::move(made).take();
}

std::uint64_t now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A negative count cast to unsigned would become a huge time and make every session look
    // expired.
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// The path brings its own leading slash and goes in unescaped.
std::string api_url(const CloudSettings& cloud, std::string_view path) {
    return "https://" + cloud.api_host + std::string(path);
}

platform::HttpRequest form_post(std::string url, const std::vector<FormPair>& pairs) {
    return platform::HttpRequest{
        "POST",
        std::move(url),
        {{"Content-Type", "application/x-www-form-urlencoded"}},
        form_encode(pairs),
    };
}

Result<Tokens> token_request(const CloudSettings& cloud, const std::vector<FormPair>& pairs) {
    std::vector<FormPair> form{{"client_id", cloud.client_id}};
    form.insert(form.end(), pairs.begin(), pairs.end());
    platform::HttpClient http = TRY(client(cloud));
    auto response = http.send(form_post(api_url(cloud, "/api/oauth/token"), form));
    // The service may have used up the grant even though its answer was lost, so the request is
    // not sent again.
    if (!response)
        return fail(token_unconfirmed_text);
    // Judged before the body, so a refusal with an oversized body still gets the message for its
    // status.
    if (!successful(response->status))
        return fail(http_error(*response));
    if (response->body_over_limit || response->body_interrupted)
        return fail(token_invalid_text);
    auto tokens = read_tokens(response->body);
    if (!tokens)
        return fail(token_invalid_text);
    return std::move(tokens).take();
}

std::string http_error(const platform::HttpResponse& response) {
    std::optional<std::string> retry_after = response.header("retry-after");
    if (retry_after && !printable_header_value(*retry_after))
        retry_after.reset();
    const std::optional<std::string> code = error_code(response);
    // Decided before the error code, which no longer counts here. A Retry-After of 30 gives "Too
    // many requests. Try again later (Retry-After: 30)."
    if (response.status == 429) {
        std::string text = "Too many requests. Try again later";
        if (retry_after)
            text += " (Retry-After: " + *retry_after + ")";
        return text + ".";
    }
    // An empty optional is unequal to any text, so a missing code needs no test of its own.
    if (code == "invalid_grant")
        return "Your session has expired. Sign in again.";
    if (code == "invalid_client")
        return "This CORVANTA app registration is unavailable. Contact support.";
    return "CORVANTA account request failed (HTTP " + decimal(response.status) + "). Try again.";
}

bool revoke(const CloudSettings& cloud, const std::string& refresh_token) {
    auto http = client(cloud);
    if (!http)
        return false;
    auto response =
        http->send(form_post(api_url(cloud, "/api/oauth/revoke"),
                             {{"client_id", cloud.client_id}, {"token", refresh_token}}));
    return response && successful(response->status);
}

}  // namespace auth
