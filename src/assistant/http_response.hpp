#pragma once
// One JSON answer: the fixed head, the compact body, and the connection closes after it.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/tree.hpp"

namespace assistant {

inline constexpr std::uint16_t http_ok = 200;
inline constexpr std::uint16_t http_accepted = 202;
inline constexpr std::uint16_t http_bad_request = 400;
inline constexpr std::uint16_t http_unauthorized = 401;
inline constexpr std::uint16_t http_forbidden = 403;
inline constexpr std::uint16_t http_not_found = 404;
inline constexpr std::uint16_t http_conflict = 409;
inline constexpr std::uint16_t http_unavailable = 503;

std::string_view reason_phrase(std::uint16_t status);

// Head and body as they go on the wire; an empty body when the value cannot be written.
std::string response_text(std::uint16_t status, const json::Tree& body);

// {"error": text}
json::Tree error_body(std::string_view text);

}  // namespace assistant
