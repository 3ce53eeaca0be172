/*
 * Checks the raw bytes of one HTTP request in stages and turns them into a verdict for the sign-in
 * that is waiting. judge_callback tests the framing, the request line, the Host header, the path
 * and then the query, and a failure in these stages gives Rejected, which leaves the sign-in open.
 * The state value is compared before the error and code fields are acted on, so Ending and
 * Accepted both need a sender that knew it. The helpers pass views into one local string and share
 * no other state.
 */
#include "auth/callback_request.hpp"

#include <optional>
#include <vector>

#include "auth/form_encoding.hpp"
#include "platform/ascii_case.hpp"

namespace auth {

namespace {

constexpr std::string_view header_end = "\r\n\r\n";

bool white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A run of white space counts as one separator and leading or trailing runs give nothing, so no
// part is ever empty. The views point into the caller's text and are valid only as long as it is.
std::vector<std::string_view> split_on_white_space(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && white_space(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !white_space(text[at]))
            ++at;
        if (at > start)
            parts.push_back(text.substr(start, at - start));
    }
    return parts;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Exactly one "Host:" line, naming the listener as it was bound.
bool host_matches(std::string_view headers, std::string_view listener_address) {
    // The count is what refuses a repeated header: `matches` remembers just the last Host line, so
    // without it a wrong line followed by a right one would pass.
    int found = 0;
    bool matches = false;
    while (!headers.empty()) {
        const auto end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        // Without a further line break the rest becomes empty, which ends the loop after this last
        // line.
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos ||
            !platform::equal_ignoring_ascii_case(line.substr(0, colon), "host"))
            continue;
        ++found;
        matches = trimmed(line.substr(colon + 1)) == listener_address;
    }
    return found == 1 && matches;
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes were right. Only a difference in length returns
    // early.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The path and query of the target as a URL parser sees them; nothing when the target holds what
// no URL may (control characters, a lone surrogate's replacement, a backslash).
struct TargetParts {
    std::string_view path;
    std::string_view query;
};

std::optional<TargetParts> target_parts(std::string_view target) {
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\')
            return std::nullopt;
    }
    // The fragment is cut before the question mark is looked for, so a "?" behind "#" cannot start
    // a query: "/callback?state=a#b?c" gives the path "/callback" and the query "state=a".
    const auto fragment = target.find('#');
    target = target.substr(0, fragment);
    const auto question = target.find('?');
    if (question == std::string_view::npos)
        return TargetParts{target, {}};
    return TargetParts{target.substr(0, question), target.substr(question + 1)};
}

struct QueryValues {
    std::optional<std::string> state;
    std::optional<std::string> code;
    bool has_error = false;
    bool repeated = false;
};

QueryValues query_values(std::string_view query) {
    QueryValues values;
    int states = 0, codes = 0, errors = 0;
    for (auto& [key, value] : form_decode(query)) {
        if (key == "state") {
            ++states;
            values.state = std::move(value);
        } else if (key == "code") {
            ++codes;
            values.code = std::move(value);
        } else if (key == "error") {
            ++errors;
            values.has_error = true;
        }
    }
    // A later value has overwritten the earlier one by now, so a repeat must be reported for the
    // caller to refuse. Keys are counted after decoding, so "st%61te" counts as "state" too.
    values.repeated = states > 1 || codes > 1 || errors > 1;
    return values;
}

CallbackOutcome rejected() {
    return {CallbackVerdict::Rejected, {}};
}

}  // namespace

CallbackOutcome judge_callback(std::string_view request, std::string_view listener_address,
                               std::string_view expected_state) {
    // The blank line must be both the first one and the very end, so a request cut short or
    // followed by further bytes, such as a body, is refused.
    if (request.size() < 4 || !request.ends_with(header_end) ||
        request.find(header_end) != request.size() - header_end.size())
        return rejected();
    // This string owns the characters that the views below point into, so it has to outlive them.
    // The check above ensures that a line break is found, which keeps `line_end + 2` in range
    // further down.
    const std::string text = utf8_lossy(request);
    const auto line_end = text.find("\r\n");
    const std::string_view request_line = std::string_view(text).substr(0, line_end);
    const std::vector<std::string_view> parts = split_on_white_space(request_line);
    if (parts.size() != 3 || parts[0] != "GET" || !parts[1].starts_with("/") ||
        parts[1].starts_with("//"))
        return rejected();
    if (!host_matches(std::string_view(text).substr(line_end + 2), listener_address))
        return rejected();
    // A target that does not parse is answered like any other stray request: ending the sign-in
    // on it would let any local process end it.
    const std::optional<TargetParts> target = target_parts(parts[1]);
    if (!target || target->path != "/callback")
        return rejected();
    const QueryValues values = query_values(target->query);
    if (values.repeated || !values.state || !constant_time_equal(*values.state, expected_state))
        return rejected();
    // An error field wins over a code when the query carries both.
    if (values.has_error)
        return {CallbackVerdict::Ending, "Sign-in was not approved. You can try again."};
    if (!values.code || values.code->empty())
        return {CallbackVerdict::Ending,
                "The sign-in callback did not contain a code. Start again."};
    return {CallbackVerdict::Accepted, *values.code};
}

}  // namespace auth
