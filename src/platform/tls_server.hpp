#pragma once
// The TLS server side of one TCP connection, over OpenSSL 3. The configuration is built once per
// receiver and shared by its connections; it fixes its own protocol floor (TLS 1.2), security
// level and cipher lists, so that no system OpenSSL configuration changes them, and asks for no
// client certificate and no application protocol.
//
// The socket is non-blocking underneath: every wait on it is a poll of at most five seconds, and
// never past the caller's deadline, however many socket reads one TLS read needs (the handshake, a
// record arriving byte by byte).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/file_descriptor.hpp"
#include "platform/result.hpp"

namespace platform {

class TlsServerConfig {
  public:
    // One certificate (DER) and its private key (PKCS#8 DER); OpenSSL's text when it refuses them.
    static Result<std::shared_ptr<const TlsServerConfig>> make(
        std::span<const std::uint8_t> certificate, std::span<const std::uint8_t> key);
    ~TlsServerConfig();
    TlsServerConfig(const TlsServerConfig&) = delete;
    TlsServerConfig& operator=(const TlsServerConfig&) = delete;

  private:
    friend class TlsConnection;
    struct Context;
    explicit TlsServerConfig(std::unique_ptr<Context> context);
    std::unique_ptr<Context> context_;
};

class TlsConnection {
  public:
    using Clock = std::chrono::steady_clock;
    // How long one wait on the socket lasts at most.
    static constexpr std::chrono::seconds socket_wait{5};

    // Takes a connected socket; the handshake happens inside the first read.
    static Result<TlsConnection> accept(std::shared_ptr<const TlsServerConfig> config,
                                        UniqueFd socket);
    TlsConnection(TlsConnection&&) noexcept;
    TlsConnection& operator=(TlsConnection&&) noexcept;
    ~TlsConnection();

    // One read of application bytes: how many arrived, 0 when the peer closed (a close without a
    // closure alert counts as closed), or none when `deadline` passed first. A socket wait that
    // runs out before the deadline answers the system's time-out text; a reset, the system's text;
    // a TLS failure, OpenSSL's.
    Result<std::optional<std::size_t>> read(std::span<std::uint8_t> into,
                                            Clock::time_point deadline);
    bool handshake_done() const;

    Status write_all(std::span<const std::uint8_t> bytes);

    // Closes the sending side (no closure alert) and discards what the peer still sends until it
    // closes, for two seconds at most, so that unread input does not make the system reset the
    // connection before the peer has read the answer.
    void finish();

  private:
    struct Session;
    explicit TlsConnection(std::unique_ptr<Session> session);
    std::unique_ptr<Session> session_;
};

}  // namespace platform
