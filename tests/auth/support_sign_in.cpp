/*
 * Plays the browser's and the account service's side of a sign-in for the tests. A sign-in is
 * started without waiting for its answer, and the address handed to the browser is taken apart
 * into the state, challenge and port. The test uses these to build the callback and to check the
 * verifier, and only then collects the answer from the future.
 */
#include "support_sign_in.hpp"

#include <chrono>
#include <stdexcept>

#include "auth/form_encoding.hpp"
#include "platform/crypto_base64.hpp"
#include "platform/crypto_sha256.hpp"

namespace auth_tests {

std::string token_body(const std::string& refresh_token, const std::string& access_token,
                       int expires_in) {
    return nlohmann::json{{"access_token", access_token},
                          {"refresh_token", refresh_token},
                          {"token_type", "bearer"},
                          {"expires_in", expires_in}}
        .dump();
}

// If there is no '?', find gives npos, npos + 1 wraps to 0 and the whole text is decoded.
std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& url) {
    return auth::form_decode(url.substr(url.find('?') + 1));
}

WaitingSignIn start_sign_in(testing_support::AccountRig& rig, testing_support::AccountHost& host,
                            std::size_t earlier) {
    WaitingSignIn waiting;
    // The answer stays pending until a callback arrives, so it is kept as a future.
    waiting.answer = host.call_over_http("auth_sign_in");
    const auto url = rig.browser().wait_for_address(earlier, std::chrono::seconds(20));
    if (!url)
        throw std::runtime_error("the browser was not handed an address");
    waiting.url = *url;
    for (const auto& [key, value] : query_pairs(*url)) {
        if (key == "state")
            waiting.state = value;
        else if (key == "code_challenge")
            waiting.verifier_challenge = value;
        else if (key == "redirect_uri")
            waiting.port = static_cast<std::uint16_t>(
                std::stoi(value.substr(std::string("http://127.0.0.1:").size())));
    }
    return waiting;
}

std::string callback_request(std::uint16_t port, const std::string& query) {
    return "GET /callback?" + query + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUser-Agent: test\r\n\r\n";
}

std::string base64url_sha256(const std::string& text) {
    platform::Sha256 hasher;
    hasher.update(text);
    const auto digest = hasher.finish();
    std::string encoded = platform::base64_encode(std::span<const std::uint8_t>(digest));
    // A 32-byte digest encodes to 44 characters with one '=', leaving 43.
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    for (char& c : encoded)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    return encoded;
}

}  // namespace auth_tests
