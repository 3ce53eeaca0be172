#pragma once
// Steps the account tests share: a sign-in started over POST /ipc up to the address the browser
// was handed, and the callback the browser then sends.
#include <cstdint>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/account_rig.hpp"

namespace auth_tests {

inline constexpr const char* kProfileBody =
    R"({"id":7,"name":"Ada Example","email":"ada@example.test","avatarUrl":null,"plan":"x"})";

std::string token_body(const std::string& refresh_token, const std::string& access_token = "at-1",
                       int expires_in = 3600);

// The authorize address's query pairs, in order, decoded.
std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& url);

struct WaitingSignIn {
    std::future<nlohmann::json> answer;
    std::string url;
    std::string state;
    std::string verifier_challenge;
    std::uint16_t port = 0;
};

// Starts auth_sign_in and waits until the recorder has the address (the `earlier`-th one).
WaitingSignIn start_sign_in(testing_support::AccountRig& rig, testing_support::AccountHost& host,
                            std::size_t earlier = 0);

// GET /callback with these query pairs and the right Host line.
std::string callback_request(std::uint16_t port, const std::string& query);

std::string base64url_sha256(const std::string& text);

}  // namespace auth_tests
