/*
 * Parses JSON bodies into account records; tokens must also pass checks on their values, while a
 * profile is taken as parsed.
 */
#include "auth/records.hpp"

#include "platform/ascii_case.hpp"

namespace auth {

Result<Tokens> read_tokens(std::string_view body) {
    Tokens tokens = TRY(json::from_text<Tokens>(body));
    if (tokens.access_token.empty() || tokens.refresh_token.empty())
        return fail("a token is empty");
    if (!platform::equal_ignoring_ascii_case(tokens.token_type, "bearer"))
        return fail("the token type is not bearer");
    // Both ends are allowed, so 1 and 86400 pass while 0 and 86401 fail.
    if (tokens.expires_in < 1 || tokens.expires_in > longest_token_lifetime)
        return fail("expires_in is out of range");
    return tokens;
}

Result<Profile> read_profile(std::string_view body) {
    return json::from_text<Profile>(body);
}

}  // namespace auth
