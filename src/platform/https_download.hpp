#pragma once
// One HTTPS GET into memory over libcurl, with the limits the update service needs: https only,
// at most five redirects and each to https, a status of 200 to 299, a cap on the body, an optional
// whole-request time-out, an abort when the transfer stalls, and a stop flag for a prompt exit.
// Proxies come from the environment, as libcurl reads them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

struct HttpsRequest {
    std::string url;
    std::optional<std::filesystem::path> ca_file{};  // trust only its roots; else the system's
    std::vector<std::string> headers{};              // "Name: value"
    std::optional<std::chrono::seconds> timeout{};   // the whole request, body included
    std::uint64_t max_bytes = 0;                     // announced or received; more fails
    // Fails when fewer than stall_bytes_per_second arrive over stall_seconds.
    std::optional<long> stall_bytes_per_second{};
    long stall_seconds = 60;
    const std::atomic<bool>* stop = nullptr;  // set: the transfer ends at its next progress call
    // Each received chunk's length and the response's announced length, when it gave one.
    std::function<void(std::size_t chunk, std::optional<std::uint64_t> content_length)> on_chunk{};
};

// The body of a response with a status of 200 to 299, or why there is none (not shown to users).
Result<std::string> https_get(const HttpsRequest& request);

struct ParsedUrl {
    std::string scheme;  // lower case
    std::string text;    // the normalised form
};

Result<ParsedUrl> parse_url(const std::string& text);

}  // namespace platform
