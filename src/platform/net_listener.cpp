/*
 * Opens an IPv4 listening socket, takes connections from it, and lets another thread end a
 * connection. bind_ipv4 hands out a listener only once it is already listening; make_non_blocking
 * has to run before accept if accept must not wait. ShutdownHandle works on any connected socket
 * and needs no listener. The address lookup uses a short-lived UDP socket of its own, and the
 * broken-pipe setting applies to the process as a whole.
 */
#include "platform/net_listener.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "platform/system_error.hpp"

namespace platform {

namespace {

constexpr int listen_queue = 128;
constexpr const char* loopback = "127.0.0.1";

// `host` must already be in network byte order, while `port` is in host order and is swapped here:
// 8080 (0x1F90) is stored as the bytes 1F 90.
sockaddr_in ipv4_address(in_addr_t host, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = host;
    return address;
}

// An error outside this list, such as EBADF or EINVAL, reaches the caller of accept as Failed.
bool counts_as_none_pending(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where both names have the same value, a second case label would not compile.
        case EWOULDBLOCK:
#endif
        case EINTR:
        case ECONNABORTED:
        case EPERM:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return true;
        default:
            return false;
    }
}

}  // namespace

Result<TcpListener> TcpListener::bind_ipv4(bool all_interfaces, std::uint16_t port) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.ok())
        return fail(last_system_error_text());
    const int reuse = 1;
    // Has to come before bind, which is where the kernel checks whether the port is taken.
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0)
        return fail(last_system_error_text());
    const sockaddr_in address =
        ipv4_address(all_interfaces ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK), port);
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.get(), listen_queue) != 0)
        return fail(last_system_error_text());
    return TcpListener(std::move(socket));
}

Status TcpListener::make_non_blocking() {
    // The flags are read first because F_SETFL replaces the whole set; O_NONBLOCK is added to what
    // is there.
    const int flags = ::fcntl(socket_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket_.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(last_system_error_text());
    return {};
}

TcpListener::Accepted TcpListener::accept() {
    UniqueFd connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.ok()) {
        // Copied at once, since later calls may overwrite errno and both the test and the text
        // need the same value.
        const int error = errno;
        if (counts_as_none_pending(error))
            return NonePending{};
        return Failed{system_error_text(error)};
    }
    // On Linux the accepted socket does not inherit the listener's O_NONBLOCK.
    return connection;
}

std::string local_ipv4_address() {
    UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.ok())
        return loopback;
    const sockaddr_in any = ipv4_address(htonl(INADDR_ANY), 0);
    // The zero host is a placeholder that inet_pton fills in below.
    sockaddr_in documentation = ipv4_address(0, 80);
    // Binding to port 0 of any address leaves the source open; connect then makes the kernel pick
    // a route and fix the source address, which getsockname reads back.
    if (::inet_pton(AF_INET, "192.0.2.1", &documentation.sin_addr) != 1 ||
        ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&documentation),
                  sizeof documentation) != 0)
        return loopback;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return loopback;
    std::array<char, INET_ADDRSTRLEN> text{};
    if (::inet_ntop(AF_INET, &local.sin_addr, text.data(), text.size()) == nullptr)
        return loopback;
    return text.data();
}

Result<ShutdownHandle> ShutdownHandle::of(const UniqueFd& socket) {
    // Both descriptors refer to one socket, so a shutdown through the copy also acts on the
    // owner's.
    UniqueFd duplicate(::fcntl(socket.get(), F_DUPFD_CLOEXEC, 0));
    if (!duplicate.ok())
        return fail(last_system_error_text());
    return ShutdownHandle(std::move(duplicate));
}

void ShutdownHandle::shut_down() const {
    (void)::shutdown(duplicate_.get(), SHUT_RDWR);
}

void ignore_broken_pipe() {
    // Holds for the whole process, and an ignored signal stays ignored in programs started through
    // exec.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
