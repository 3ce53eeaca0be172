#include "events_api/safe_download.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "events_api/public_address.hpp"
#include "platform/ascii_case.hpp"
#include "platform/curl_easy.hpp"

namespace events_api {

namespace {

constexpr std::string_view not_public_host =
    "The sheet must be downloaded over HTTPS from a public named host.";

struct AddressesFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

using platform::libcurl::url_part;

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

// A resolved address as connect(2) takes it.
struct Endpoint {
    sockaddr_storage address{};
    socklen_t length = 0;
    std::string text;  // numeric, IPv6 in brackets
};

bool public_endpoint(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return public_ipv4(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &v6->sin6_addr, bytes.size());
        return public_ipv6(bytes);
    }
    return false;
}

std::string numeric_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
        return text;
    }
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
    return "[" + std::string(text) + "]";
}

Result<std::vector<Endpoint>> public_endpoints(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), "443", &hints, &found) != 0)
        return fail("Cannot resolve sheet download host.");
    std::unique_ptr<addrinfo, AddressesFree> owned(found);
    std::vector<Endpoint> kept;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_addr == nullptr || entry->ai_addrlen > sizeof(sockaddr_storage) ||
            !public_endpoint(entry->ai_addr))
            continue;
        Endpoint endpoint;
        std::memcpy(&endpoint.address, entry->ai_addr, entry->ai_addrlen);
        endpoint.length = entry->ai_addrlen;
        endpoint.text = numeric_text(entry->ai_addr);
        kept.push_back(std::move(endpoint));
    }
    if (kept.empty())
        return fail("Sheet download host must resolve to a public address.");
    return kept;
}

bool same_endpoint(const Endpoint& kept, const curl_sockaddr& asked) {
    if (asked.addrlen != kept.length || asked.family != kept.address.ss_family)
        return false;
    return std::memcmp(&asked.addr, &kept.address, kept.length) == 0;
}

struct Transfer {
    const std::vector<Endpoint>* endpoints = nullptr;
    std::string body;
    bool head_seen = false;
    bool status_refused = false;
    bool declared_too_large = false;
    bool body_too_large = false;
    std::optional<std::uint64_t> declared_length;
    CURL* curl = nullptr;
};

// Nothing but the addresses that were checked is ever connected to.
curl_socket_t open_checked_socket(void* user, curlsocktype, curl_sockaddr* address) {
    const auto& transfer = *static_cast<Transfer*>(user);
    const bool allowed =
        std::any_of(transfer.endpoints->begin(), transfer.endpoints->end(),
                    [address](const Endpoint& kept) { return same_endpoint(kept, *address); });
    if (!allowed)
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

std::optional<std::uint64_t> content_length(std::string_view line) {
    constexpr std::string_view name = "content-length:";
    if (line.size() < name.size() ||
        !platform::equal_ignoring_ascii_case(line.substr(0, name.size()), name))
        return std::nullopt;
    line.remove_prefix(name.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Ends the transfer at the end of a head that already tells the download fails.
std::size_t check_head(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        transfer.head_seen = true;
        transfer.declared_length.reset();
        return length;
    }
    if (auto declared = content_length(line))
        transfer.declared_length = declared;
    if (line != "\r\n" && line != "\n")
        return length;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        transfer.status_refused = true;
        return 0;
    }
    if (transfer.declared_length && *transfer.declared_length > largest_sheet_file) {
        transfer.declared_too_large = true;
        return 0;
    }
    // One allocation of the declared size instead of growing by copies.
    if (transfer.declared_length)
        transfer.body.reserve(*transfer.declared_length + 1);
    return length;
}

// Keeps one byte beyond the cap, enough to tell a larger file.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::size_t room = largest_sheet_file + 1 - transfer.body.size();
    if (length > room) {
        transfer.body.append(data, room);
        transfer.body_too_large = true;
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

// Both spellings of a name with a trailing dot, each pinned to the checked addresses.
Result<platform::libcurl::SlistPtr> pinned_names(const std::string& host,
                                                 const std::vector<Endpoint>& kept) {
    std::string addresses;
    for (const auto& endpoint : kept)
        addresses += (addresses.empty() ? "" : ",") + endpoint.text;
    std::vector<std::string> names{host};
    if (host.ends_with('.'))
        names.push_back(host.substr(0, host.size() - 1));
    platform::libcurl::SlistPtr list;
    for (const auto& name : names) {
        if (!platform::libcurl::append(list, name + ":443:" + addresses))
            return fail("Could not initialize download.");
    }
    return list;
}

Result<std::string> outcome(Transfer& transfer, CURLcode code) {
    if (transfer.status_refused)
        return fail("Sheet link unavailable or expired. It will be refreshed.");
    if (transfer.declared_too_large)
        return fail("Sheet exceeds the 40 MiB limit.");
    if (transfer.body_too_large)
        return fail("Sheet is empty or exceeds the 40 MiB limit.");
    if (code != CURLE_OK && !transfer.head_seen)
        return fail("Sheet download failed. A fresh link will be requested.");
    if (code != CURLE_OK)
        return fail("Sheet download interrupted.");
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return fail("Sheet link unavailable or expired. It will be refreshed.");
    if (transfer.body.empty() || transfer.body.size() > largest_sheet_file)
        return fail("Sheet is empty or exceeds the 40 MiB limit.");
    return std::move(transfer.body);
}

}  // namespace

Result<DownloadUrl> safe_download_url(std::string_view text) {
    platform::libcurl::initialize_once();
    const platform::libcurl::UrlPtr url(curl_url());
    const std::string owned(text);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK)
        return fail("Invalid sheet download address.");
    const auto host = url_part(url.get(), CURLUPART_HOST);
    if (!host || host->empty())
        return fail("Missing sheet download host.");
    const std::string lower_host = lower_case(*host);
    const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    const auto port = url_part(url.get(), CURLUPART_PORT);
    const bool allowed =
        scheme && lower_case(*scheme) == "https" && !url_part(url.get(), CURLUPART_USER) &&
        !url_part(url.get(), CURLUPART_PASSWORD) && !url_part(url.get(), CURLUPART_FRAGMENT) &&
        (!port || *port == "443") && public_name(lower_host);
    if (!allowed)
        return fail(std::string(not_public_host));
    if (curl_url_set(url.get(), CURLUPART_HOST, lower_host.c_str(), 0) != CURLUE_OK)
        return fail("Invalid sheet download address.");
    const auto serialised = url_part(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
    if (!serialised)
        return fail("Invalid sheet download address.");
    return DownloadUrl{*serialised, lower_host};
}

Result<std::string> download_now(const DownloadUrl& url,
                                 const std::optional<std::filesystem::path>& ca_file) {
    if (url.host.empty())
        return fail("Invalid download host.");
    const std::vector<Endpoint> endpoints = TRY(public_endpoints(url.host));
    const platform::libcurl::EasyPtr curl = platform::libcurl::new_easy();
    auto pins = pinned_names(url.host, endpoints);
    if (!curl || !pins)
        return fail("Could not initialize download.");
    Transfer transfer;
    transfer.endpoints = &endpoints;
    transfer.curl = curl.get();
    CURL* handle = curl.get();
    const bool configured =
        curl_easy_setopt(handle, CURLOPT_URL, url.text.c_str()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_RESOLVE, pins->get()) == CURLE_OK &&
        // Proxy variables would reach a host other than the pinned one.
        curl_easy_setopt(handle, CURLOPT_PROXY, "") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        platform::libcurl::set_basics(
            handle, {ca_file, std::chrono::seconds(sheet_download_timeout_seconds)}) &&
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, check_head) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (!configured)
        return fail("Could not initialize download.");
    return outcome(transfer, curl_easy_perform(handle));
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
