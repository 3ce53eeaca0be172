#pragma once
// The one road to the events API: a path below /api/v1/events, sent with the signed-in
// account's bearer token once the account is the one the caller expects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace auth {

struct EventsAnswer {
    std::uint64_t account_id = 0;  // the profile id the answering session belongs to
    std::string body;              // at most events_body_limit bytes
};

inline constexpr std::size_t events_body_limit = std::size_t{4} * 1024 * 1024;

// The path rules, checked before anything is locked or sent: nothing when the path may be sent.
std::optional<std::string> events_path_error(std::string_view path);

}  // namespace auth
