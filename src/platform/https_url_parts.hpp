#pragma once
// The parts of an address as libcurl reads it, for callers that check each part before fetching.
#include <optional>
#include <string>

#include "platform/result.hpp"

namespace platform {

// A part the address does not have is nothing; any scheme is read.
struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> host;  // as written, IPv6 in brackets
    std::optional<std::string> port;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> fragment;
};

// Fails when `text` is not an absolute address.
Result<UrlParts> url_parts(const std::string& text);

// `text` with its host replaced, serialised without a port that is its scheme's default.
Result<std::string> url_with_host(const std::string& text, const std::string& host);

}  // namespace platform
