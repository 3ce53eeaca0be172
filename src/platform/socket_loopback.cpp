/*
 * Owns TCP socket descriptors through two move-only classes. A listener is bound to a loopback
 * port that the kernel picks, so port() has to be asked before a peer can be told where to
 * connect. accept() polls that listener and gives each new descriptor to a connection object,
 * which closes it. In both classes -1 means no descriptor: moved-from and closed objects hold it,
 * and system calls on it fail instead of reaching a number reused elsewhere.
 */
#include "platform/socket_loopback.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

namespace {

// Stores -1 before ::close runs, so a second call, such as the destructor's after close(), does
// nothing.
void close_descriptor(int& descriptor) {
    if (descriptor >= 0)
        ::close(std::exchange(descriptor, -1));
}

// accept(2): these are pending network errors of the new connection, or an interruption; the
// listener itself is fine.
bool worth_retrying(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where both names are one value, as is usual on Linux, a second case label would not
        // compile.
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ECONNABORTED:
        case ENETDOWN:
        case EPROTO:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return true;
        default:
            return false;
    }
}

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

LoopbackConnection& LoopbackConnection::operator=(LoopbackConnection&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close_descriptor(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

LoopbackConnection::~LoopbackConnection() {
    close_descriptor(descriptor_);
}

void LoopbackConnection::set_blocking_with_timeouts(std::chrono::milliseconds limit) {
    const int flags = ::fcntl(descriptor_, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor_, F_SETFL, flags & ~O_NONBLOCK);
    timeval wait{};
    // 1500 ms becomes 1 s and 500000 µs, since tv_usec must stay below a million. The kernel takes
    // a zero timeval as no time-out, so the limit has to be at least 1 ms.
    wait.tv_sec = static_cast<time_t>(limit.count() / 1000);
    wait.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

std::optional<std::size_t> LoopbackConnection::read_some(char* buffer, std::size_t capacity) {
    const ssize_t got = ::recv(descriptor_, buffer, capacity, 0);
    if (got < 0)
        return std::nullopt;
    return static_cast<std::size_t>(got);
}

bool LoopbackConnection::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE; the SIGPIPE sent otherwise
        // ends the process by default.
        const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // send may take only a part: when 4 of 10 bytes went, the next round sends the other 6,
        // with a time-out of its own.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::optional<LoopbackListener> LoopbackListener::bind_any_port() {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return std::nullopt;
    // Owned from here on, so the failure return below closes the descriptor.
    LoopbackListener listener(descriptor);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, SOMAXCONN) != 0)
        return std::nullopt;
    return listener;
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

LoopbackListener& LoopbackListener::operator=(LoopbackListener&& other) noexcept {
    if (this != &other) {
        close_descriptor(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

LoopbackListener::~LoopbackListener() {
    close_descriptor(descriptor_);
}

std::optional<std::uint16_t> LoopbackListener::port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET)
        return std::nullopt;
    return ntohs(address.sin_port);
}

LoopbackListener::Accepted LoopbackListener::accept() {
    // The new socket does not inherit close-on-exec from the listener, so the flag is passed
    // again.
    const int connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0)
        return {Accept::Connection, LoopbackConnection(connection)};
    if (worth_retrying(errno))
        return {Accept::NothingWaiting, std::nullopt};
    return {Accept::Failed, std::nullopt};
}

void LoopbackListener::close() {
    close_descriptor(descriptor_);
}

}  // namespace platform
