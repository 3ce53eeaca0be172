#include "events_api/safe_download.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "events_api/public_address.hpp"
#include "platform/https_pinned_download.hpp"
#include "platform/https_url_parts.hpp"

namespace events_api {

namespace {

constexpr std::string_view not_public_host =
    "The sheet must be downloaded over HTTPS from a public named host.";
constexpr std::uint16_t https_port = 443;

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return text;
}

bool hex_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// A host whose last label is a number reads as an IPv4 address ("127.1", "0x7f.0.0.1").
bool ip_literal(std::string_view name) {
    if (name.starts_with('['))
        return true;
    const auto dot = name.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (last.empty())
        return false;
    if (std::all_of(last.begin(), last.end(), [](unsigned char c) { return std::isdigit(c); }))
        return true;
    return (last.starts_with("0x") || last.starts_with("0X")) && hex_digits(last.substr(2));
}

bool public_name(std::string_view host) {
    if (host.ends_with('.'))
        host.remove_suffix(1);
    if (host == "localhost" || host.ends_with(".local") || host.ends_with(".localhost"))
        return false;
    if (host.find('.') == std::string_view::npos || host.empty())
        return false;
    return !ip_literal(host);
}

bool public_address(const platform::StreamAddress& address) {
    if (address.family == platform::AddressFamily::ipv6)
        return public_ipv6(address.bytes);
    const auto& b = address.bytes;
    return public_ipv4(std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                       std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]});
}

Result<std::vector<platform::StreamAddress>> public_addresses(const std::string& host) {
    auto resolved = platform::resolve_stream_addresses(host, https_port);
    if (!resolved)
        return fail("Cannot resolve sheet download host.");
    std::vector<platform::StreamAddress> kept;
    std::copy_if(resolved->begin(), resolved->end(), std::back_inserter(kept), public_address);
    if (kept.empty())
        return fail("Sheet download host must resolve to a public address.");
    return kept;
}

Result<std::string> outcome(platform::PinnedDownload download) {
    using End = platform::PinnedDownloadEnd;
    switch (download.end) {
        case End::not_started:
            return fail("Could not initialize download.");
        case End::status_refused:
            return fail("Sheet link unavailable or expired. It will be refreshed.");
        case End::announced_too_large:
            return fail("Sheet exceeds the 40 MiB limit.");
        case End::received_too_large:
            return fail("Sheet is empty or exceeds the 40 MiB limit.");
        case End::no_answer:
            return fail("Sheet download failed. A fresh link will be requested.");
        case End::broken_off:
            return fail("Sheet download interrupted.");
        case End::received:
            break;
    }
    if (download.body.empty())
        return fail("Sheet is empty or exceeds the 40 MiB limit.");
    return std::move(download.body);
}

}  // namespace

Result<DownloadUrl> safe_download_url(std::string_view text) {
    const std::string owned(text);
    const auto parts = platform::url_parts(owned);
    if (!parts)
        return fail("Invalid sheet download address.");
    if (!parts->host || parts->host->empty())
        return fail("Missing sheet download host.");
    const std::string lower_host = lower_case(*parts->host);
    const bool allowed = parts->scheme && lower_case(*parts->scheme) == "https" && !parts->user &&
                         !parts->password && !parts->fragment &&
                         (!parts->port || *parts->port == "443") && public_name(lower_host);
    if (!allowed)
        return fail(std::string(not_public_host));
    auto serialised = platform::url_with_host(owned, lower_host);
    if (!serialised)
        return fail("Invalid sheet download address.");
    return DownloadUrl{std::move(*serialised), lower_host};
}

Result<std::string> download_now(const DownloadUrl& url,
                                 const std::optional<std::filesystem::path>& ca_file) {
    if (url.host.empty())
        return fail("Invalid download host.");
    // Resolved first: a TRY inside the initializer would leave its earlier members undestroyed.
    auto addresses = TRY(public_addresses(url.host));
    const platform::PinnedDownloadRequest request{
        .url = url.text,
        .host = url.host,
        .port = https_port,
        .addresses = std::move(addresses),
        .ca_file = ca_file,
        .timeout = std::chrono::seconds(sheet_download_timeout_seconds),
        .max_bytes = largest_sheet_file,
    };
    return outcome(platform::pinned_download(request));
}

platform::Task<Result<std::string>> download(platform::AsyncRuntime& runtime, DownloadUrl url,
                                             std::optional<std::filesystem::path> ca_file) {
    auto completed = std::make_shared<bool>(false);
    auto job = [url = std::move(url), ca_file = std::move(ca_file), completed] {
        auto answer = download_now(url, ca_file);
        *completed = true;
        return answer;
    };
    auto answer = co_await platform::run_blocking(runtime, std::move(job));
    if (!*completed)
        co_return fail("Sheet download interrupted.");
    co_return answer;
}

}  // namespace events_api
