#pragma once
// The records that pass through the account: the token endpoint's answer, the account profile,
// the signed-in session, the view the front end receives and the stored credential.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "platform/result.hpp"

namespace auth {

struct Tokens {
    std::string access_token;
    std::string refresh_token;
    std::string token_type;
    std::uint64_t expires_in = 0;  // seconds
};

struct Profile {
    std::uint64_t id = 0;  // the account id
    std::string name;
    std::string email;
    std::optional<std::string> avatar_url;
};

struct Session {
    Tokens tokens;
    std::optional<Profile> profile;  // cached once fetched
    std::uint64_t expires_at = 0;    // seconds since the epoch
};

struct View {
    std::optional<Profile> profile;
    std::optional<std::string> error;
    std::string client_id;
};

// What the credential store keeps, as compact JSON.
struct Credential {
    std::string client_id;
    std::string refresh_token;
};

inline constexpr std::uint64_t longest_token_lifetime = 86400;

// The token endpoint's body, with the rules of its fields checked; the failure says which broke.
Result<Tokens> read_tokens(std::string_view body);

Result<Profile> read_profile(std::string_view body);

}  // namespace auth

template <>
struct json::Record<auth::Tokens> {
    static constexpr std::string_view name = "Tokens";
    static auto fields() {
        using T = auth::Tokens;
        return std::tuple{json::required("access_token", &T::access_token),
                          json::required("refresh_token", &T::refresh_token),
                          json::required("token_type", &T::token_type),
                          json::required("expires_in", &T::expires_in)};
    }
};

template <>
struct json::Record<auth::Profile> {
    static constexpr std::string_view name = "Profile";
    static auto fields() {
        using P = auth::Profile;
        return std::tuple{json::required("id", &P::id), json::required("name", &P::name),
                          json::required("email", &P::email),
                          json::optional("avatarUrl", &P::avatar_url)};
    }
};

template <>
struct json::Record<auth::View> {
    static constexpr std::string_view name = "View";
    static auto fields() {
        using V = auth::View;
        return std::tuple{json::optional("profile", &V::profile),
                          json::optional("error", &V::error),
                          json::required("clientId", &V::client_id)};
    }
};

template <>
struct json::Record<auth::Credential> {
    static constexpr std::string_view name = "Credential";
    static auto fields() {
        using C = auth::Credential;
        return std::tuple{json::required("client_id", &C::client_id),
                          json::required("refresh_token", &C::refresh_token)};
    }
};
