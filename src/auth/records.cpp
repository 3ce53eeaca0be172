#include "auth/records.hpp"

namespace auth {

namespace {

bool equal_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

Result<Tokens> read_tokens(std::string_view body) {
    Tokens tokens = TRY(json::from_text<Tokens>(body));
    if (tokens.access_token.empty() || tokens.refresh_token.empty())
        return fail("a token is empty");
    if (!equal_ignoring_ascii_case(tokens.token_type, "bearer"))
        return fail("the token type is not bearer");
    if (tokens.expires_in < 1 || tokens.expires_in > longest_token_lifetime)
        return fail("expires_in is out of range");
    return tokens;
}

Result<Profile> read_profile(std::string_view body) {
    return json::from_text<Profile>(body);
}

}  // namespace auth
