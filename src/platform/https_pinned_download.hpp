#pragma once
// One HTTPS GET into memory that reaches only addresses the caller chose among those its host name
// resolved to: the name is pinned to them, each socket libcurl asks for is checked against them,
// proxies are off and no redirect is followed. The body is capped, and a head that already shows
// the download fails (its status, an announced length over the cap) ends the transfer there. The
// application's exit cuts it.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

enum class AddressFamily { ipv4, ipv6 };

// One address a host name resolved to, as a stream socket connects to it.
struct StreamAddress {
    AddressFamily family = AddressFamily::ipv4;
    std::array<std::uint8_t, 16> bytes{};      // network order; IPv4 in the first four
    std::string text;                          // numeric, IPv6 in brackets
    std::vector<std::uint8_t> socket_address;  // as connect(2) takes it, the port included
};

// The IPv4 and IPv6 addresses `host` resolves to for TCP on `port`; fails when it does not resolve.
Result<std::vector<StreamAddress>> resolve_stream_addresses(const std::string& host,
                                                            std::uint16_t port);

struct PinnedDownloadRequest {
    std::string url;   // https, on `host` and `port`
    std::string host;  // as written in `url`; with a trailing dot both spellings are pinned
    std::uint16_t port = 443;
    std::vector<StreamAddress> addresses;          // the only ones ever connected to
    std::optional<std::filesystem::path> ca_file;  // its roots trusted instead of the system's
    std::chrono::milliseconds timeout{};           // the whole request, body included
    std::size_t max_bytes = 0;                     // announced or received; more fails
};

enum class PinnedDownloadEnd {
    received,             // a status of 200 to 299 and the whole body
    not_started,          // libcurl refused the set-up
    status_refused,       // a status outside 200 to 299
    announced_too_large,  // the head announced more than max_bytes
    received_too_large,   // more than max_bytes arrived
    no_answer,            // failed before any head arrived
    broken_off,           // failed after the head
};

struct PinnedDownload {
    PinnedDownloadEnd end = PinnedDownloadEnd::not_started;
    std::string body;  // with `received`
};

PinnedDownload pinned_download(const PinnedDownloadRequest& request);

}  // namespace platform
