/*
 * Downloads over HTTPS from a fixed set of addresses resolved beforehand. resolve_stream_addresses
 * turns a host into addresses, and pinned_download gives them to libcurl as the host's only
 * resolution and checks each connection against them again when its socket is opened. The
 * callbacks share one Transfer: the header callback refuses a bad status or an oversized
 * announcement before any body is kept, and the body callback enforces the cap on what arrives. A
 * callback that stops the transfer records its reason first, and end_of prefers that reason to
 * libcurl's error code.
 */
#include "platform/https_pinned_download.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/ascii_case.hpp"
#include "platform/curl_easy.hpp"

namespace platform {

namespace {

// Lets a unique_ptr release the whole linked list from getaddrinfo.
struct AddressesFree {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Expects an IPv4 or IPv6 address, which stream_address has checked. IPv6 is put in brackets
// because its colons would otherwise blend with those of the "host:port:address" entries built in
// pinned_names.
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

// Gives nothing for families other than IPv4 and IPv6, and the resolver's loop then passes over
// the entry.
std::optional<StreamAddress> stream_address(const addrinfo& entry) {
    if (entry.ai_addr == nullptr || entry.ai_addrlen > sizeof(sockaddr_storage))
        return std::nullopt;
    StreamAddress address;
    if (entry.ai_addr->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry.ai_addr);
        std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
    } else if (entry.ai_addr->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry.ai_addr);
        address.family = AddressFamily::ipv6;
        std::memcpy(address.bytes.data(), &v6->sin6_addr, address.bytes.size());
    } else {
        return std::nullopt;
    }
    address.text = numeric_text(entry.ai_addr);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(entry.ai_addr);
    // The raw socket address is kept whole, since same_address later compares it byte for byte
    // with what libcurl wants to connect to.
    address.socket_address.assign(raw, raw + entry.ai_addrlen);
    return address;
}

bool same_address(const StreamAddress& kept, const curl_sockaddr& asked) {
    if (asked.addrlen != kept.socket_address.size() ||
        asked.family != (kept.family == AddressFamily::ipv4 ? AF_INET : AF_INET6))
        return false;
    // The port is among the compared bytes, so an address resolved for another port does not
    // match. The length check above keeps the comparison within both buffers.
    return std::memcmp(&asked.addr, kept.socket_address.data(), kept.socket_address.size()) == 0;
}

struct Transfer {
    const PinnedDownloadRequest& request;
    CURL* curl = nullptr;
    std::string body;
    bool head_seen = false;
    // Set by a callback just before it aborts; empty when libcurl ended the transfer by itself.
    std::optional<PinnedDownloadEnd> ended_early;
    std::optional<std::uint64_t> announced_length;
};

// Nothing but the chosen addresses is ever connected to.
curl_socket_t open_checked_socket(void* user, curlsocktype, curl_sockaddr* address) {
    const auto& addresses = static_cast<Transfer*>(user)->request.addresses;
    const bool allowed =
        std::any_of(addresses.begin(), addresses.end(),
                    [address](const StreamAddress& kept) { return same_address(kept, *address); });
    // libcurl takes this as a failed connection attempt, so no socket is opened for the address.
    if (!allowed)
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

// Reads one header line, its name in any letter case: "Content-Length: 42" gives 42, with parsing
// ending at the line break. Other headers, a value that is no number and one too large for 64 bits
// give nothing.
std::optional<std::uint64_t> content_length(std::string_view line) {
    constexpr std::string_view name = "content-length:";
    if (line.size() < name.size() || !equal_ignoring_ascii_case(line.substr(0, name.size()), name))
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

bool success_status(CURL* curl) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status <= 299;
}

// libcurl calls this once for each header line, and the blank line closes the head. The status and
// the size can be judged only there, once all headers are known. Returning 0 for a line aborts the
// transfer.
std::size_t check_head(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        transfer.head_seen = true;
        // A status line starts a new head, so a length from an earlier one must not carry over.
        transfer.announced_length.reset();
        return length;
    }
    if (auto announced = content_length(line))
        transfer.announced_length = announced;
    if (line != "\r\n" && line != "\n")
        return length;
    if (!success_status(transfer.curl)) {
        transfer.ended_early = PinnedDownloadEnd::status_refused;
        return 0;
    }
    // An announced length equal to the cap is still accepted.
    if (transfer.announced_length && *transfer.announced_length > transfer.request.max_bytes) {
        transfer.ended_early = PinnedDownloadEnd::announced_too_large;
        return 0;
    }
    // One allocation of the announced size instead of growing by copies.
    if (transfer.announced_length)
        transfer.body.reserve(*transfer.announced_length + 1);
    return length;
}

// Keeps one byte beyond the cap, enough to tell a larger body.
std::size_t keep_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // With a cap of 10 and 8 bytes held, the room is 3. A chunk of 3 is kept whole, making 11
    // bytes, which end_of reports as too large; a chunk of 4 is cut to 3 and ends the transfer
    // here.
    const std::size_t room = transfer.request.max_bytes + 1 - transfer.body.size();
    if (length > room) {
        transfer.body.append(data, room);
        transfer.ended_early = PinnedDownloadEnd::received_too_large;
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

// Builds the entries for libcurl's resolve list, each a name, the port and all addresses joined by
// commas, as in "name:443:first,second". An empty optional means that an entry could not be added.
std::optional<libcurl::SlistPtr> pinned_names(const PinnedDownloadRequest& request) {
    std::string addresses;
    for (const auto& address : request.addresses)
        addresses += (addresses.empty() ? "" : ",") + address.text;
    std::vector<std::string> names{request.host};
    // A host written with a final dot is pinned in both spellings, so a lookup without the dot
    // finds the same addresses.
    if (request.host.ends_with('.'))
        names.push_back(request.host.substr(0, request.host.size() - 1));
    const std::string port = ":" + std::to_string(request.port) + ":";
    libcurl::SlistPtr list;
    for (const auto& name : names) {
        if (!libcurl::append(list, name + port + addresses))
            return std::nullopt;
    }
    return list;
}

// The chain stops at the first option that libcurl refuses, and the caller then sends nothing.
// Ignoring a failure could mean a transfer without the pins, the socket check or the size cap. The
// pins and the transfer must outlive the request, as libcurl keeps pointers to them.
bool configure(CURL* handle, Transfer& transfer, curl_slist* pins) {
    const PinnedDownloadRequest& request = transfer.request;
    return curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_RESOLVE, pins) == CURLE_OK &&
           // Proxy variables would reach a host other than the pinned one.
           curl_easy_setopt(handle, CURLOPT_PROXY, "") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           // Nothing is lost by cutting a download: it is asked for again.
           libcurl::set_basics(handle, {request.ca_file, request.timeout, true}) &&
           curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &transfer) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, check_head) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep_body) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
}

// The order matters: a callback's own reason comes first, because its abort also leaves an error
// code. After that, an error counts as broken off if a status line had arrived and as no answer if
// none had.
PinnedDownloadEnd end_of(const Transfer& transfer, CURLcode code) {
    if (transfer.ended_early)
        return *transfer.ended_early;
    if (code != CURLE_OK)
        return transfer.head_seen ? PinnedDownloadEnd::broken_off : PinnedDownloadEnd::no_answer;
    if (!success_status(transfer.curl))
        return PinnedDownloadEnd::status_refused;
    // Catches a body exactly one byte over the cap, which keep_body lets through.
    if (transfer.body.size() > transfer.request.max_bytes)
        return PinnedDownloadEnd::received_too_large;
    return PinnedDownloadEnd::received;
}

}  // namespace

// Waits for the system resolver. The addresses keep the resolver's order, and the list can be
// empty even on success if no entry was usable.
Result<std::vector<StreamAddress>> resolve_stream_addresses(const std::string& host,
                                                            std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for stream sockets only avoids getting the same address once for each socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return fail("cannot resolve " + host);
    const std::unique_ptr<addrinfo, AddressesFree> owned(found);
    std::vector<StreamAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (auto address = stream_address(*entry))
            addresses.push_back(std::move(*address));
    }
    return addresses;
}

PinnedDownload pinned_download(const PinnedDownloadRequest& request) {
    const libcurl::EasyPtr curl = libcurl::new_easy();
    auto pins = pinned_names(request);
    if (!curl || !pins)
        return {};
    Transfer transfer{request, curl.get(), {}, false, {}, {}};
    if (!configure(curl.get(), transfer, pins->get()))
        return {};
    const PinnedDownloadEnd end = end_of(transfer, curl_easy_perform(curl.get()));
    // A partial body is dropped: data is handed over only when the whole download succeeded.
    if (end != PinnedDownloadEnd::received)
        return {end, {}};
    return {end, std::move(transfer.body)};
}

}  // namespace platform
