/*
 * Builds the full text of one HTTP answer from a status number and a JSON tree, dumping the body
 * first because the head must state its length in bytes.
 */
#include "assistant/http_response.hpp"

#include <array>
#include <charconv>
#include <exception>
#include <span>

namespace assistant {

std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 409:
            return "Conflict";
        // Takes 503 and every status without a case above; a new status needs its own case, or it
        // goes out with this phrase.
        default:
            return "Service Unavailable";
    }
}

namespace {

std::string decimal(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error
    // code needs no test.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::string(digits.data(), end);
}

std::string compact_or_empty(const json::Tree& body) {
    try {
        return json::dump_compact(body);
    } catch (const std::exception&) {
        // The caller still gets a complete answer, with "Content-Length: 0".
        return {};
    }
}

}  // namespace

std::string response_text(std::uint16_t status, const json::Tree& body) {
    const std::string payload = compact_or_empty(body);
    std::string text =
        "HTTP/1.1 " + decimal(status) + " " + std::string(reason_phrase(status)) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + decimal(payload.size()) +
        "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
    text += payload;
    return text;
}

json::Tree error_body(std::string_view text) {
    return json::Tree{{"error", std::string(text)}};
}

}  // namespace assistant
