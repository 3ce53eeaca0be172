#pragma once
// An IPv4 TCP listener on the loopback interface or on all interfaces, and the local address that
// the route to the outside would use.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/file_descriptor.hpp"
#include "platform/result.hpp"

namespace platform {

class TcpListener {
  public:
    struct NonePending {};
    struct Failed {
        std::string text;
    };
    // A connection (close-on-exec, blocking), none waiting, or a failure that ends accepting.
    using Accepted = std::variant<UniqueFd, NonePending, Failed>;

    // Binds 0.0.0.0 or 127.0.0.1 at `port` with SO_REUSEADDR (the server closes every connection
    // first, so its ports linger in TIME_WAIT) and listens with a queue of 128. The system's text
    // on failure.
    static Result<TcpListener> bind_ipv4(bool all_interfaces, std::uint16_t port);

    Status make_non_blocking();
    // Does not wait. Interrupted and aborted connections, the network errors that accept(2)
    // passes on and a lack of descriptors or memory all count as none pending.
    Accepted accept();

  private:
    explicit TcpListener(UniqueFd socket) : socket_(std::move(socket)) {}
    UniqueFd socket_;
};

// The text form of the local IPv4 address that a route to 192.0.2.1 would leave from (a UDP
// connect sends nothing); "127.0.0.1" when there is none.
std::string local_ipv4_address();

// A second descriptor of a connected socket, through which another thread ends the connection in
// both directions while the socket's owner may be waiting on it: the owner's waits wake at once
// and find the stream closed. It never closes the owner's descriptor, whose number may be reused
// once the owner has closed it.
class ShutdownHandle {
  public:
    static Result<ShutdownHandle> of(const UniqueFd& socket);
    void shut_down() const;

  private:
    explicit ShutdownHandle(UniqueFd duplicate) : duplicate_(std::move(duplicate)) {}
    UniqueFd duplicate_;
};

// Writes to a socket whose peer has gone answer EPIPE instead of ending the process.
void ignore_broken_pipe();

}  // namespace platform
