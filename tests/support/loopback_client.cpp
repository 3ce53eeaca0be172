/*
 * Opens IPv4 loopback connections and moves raw bytes over them, with a small parser for the HTTP
 * text that comes back. Both the socket class and the port probe connect through one helper that
 * reports failure as -1. An exchange sends a request and collects bytes until the peer closes or
 * time runs out; parsing is a separate step.
 */
#include "support/loopback_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testing_support {

namespace {

// The caller owns the returned descriptor; on a failed connect it is closed here before -1 is
// returned.
int connect_to(std::uint16_t port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

LoopbackSocket::LoopbackSocket(std::uint16_t port) : descriptor_(connect_to(port)) {
    if (descriptor_ < 0)
        throw std::runtime_error("nothing listens on 127.0.0.1:" + std::to_string(port));
}

LoopbackSocket::~LoopbackSocket() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool LoopbackSocket::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // could end the test process.
        const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // The kernel may take only part: if 6 of 10 bytes go out, the loop sends the last 4.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string LoopbackSocket::receive_all(std::chrono::milliseconds limit) {
    // One deadline covers the whole read, so a peer that trickles bytes cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{descriptor_, POLLIN, 0};
        // A timeout returns what has arrived so far, so the result alone does not tell a timeout
        // from a close.
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return text;
        char buffer[4096];
        const ssize_t got = ::recv(descriptor_, buffer, sizeof buffer, 0);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

void LoopbackSocket::reset() {
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    const linger abort_on_close{1, 0};
    ::setsockopt(descriptor_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(descriptor_);
    // Keeps the destructor from closing the number again, which by then may belong to another
    // descriptor.
    descriptor_ = -1;
}

bool accepts_connections(std::uint16_t port) {
    const int descriptor = connect_to(port);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

std::string exchange(std::uint16_t port, std::string_view request,
                     std::chrono::milliseconds limit) {
    LoopbackSocket socket(port);
    socket.send(request);
    // A server that keeps the connection open makes this last the full limit.
    return socket.receive_all(limit);
}

std::optional<HttpAnswer> parse_http_answer(std::string_view text) {
    const auto head_end = text.find("\r\n\r\n");
    // 12 characters are the 9 of "HTTP/1.1 " plus a three-digit status, so "HTTP/1.1 404 Not
    // Found" yields 404 from positions 9 to 11.
    if (!text.starts_with("HTTP/1.1 ") || head_end == std::string_view::npos || text.size() < 12)
        return std::nullopt;
    HttpAnswer answer;
    answer.status = std::stoi(std::string(text.substr(9, 3)));
    std::string_view head = text.substr(0, head_end);
    head.remove_prefix(std::min(head.size(), head.find("\r\n") + 2));
    while (!head.empty()) {
        // The last header line has no line end left, because `head` stops before the blank line;
        // npos then takes the rest and ends the loop.
        const auto end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        const auto colon = line.find(": ");
        if (colon != std::string_view::npos)
            answer.headers.emplace_back(std::string(line.substr(0, colon)),
                                        std::string(line.substr(colon + 2)));
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
    }
    // The body is kept raw: no chunked decoding and no check against Content-Length.
    answer.body = std::string(text.substr(head_end + 4));
    return answer;
}

}  // namespace testing_support
