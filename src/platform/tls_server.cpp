/*
 * Builds one OpenSSL server context from a certificate and key, then runs each connection over a
 * non-blocking socket. A read or write loop calls OpenSSL first; when that wants the socket,
 * wait_for polls for the direction asked and the same call is made again. The handshake runs
 * through these loops too, so a read may have to wait until it can send. The connection's session
 * owns the descriptor and the SSL object and shares the configuration. finish works on the raw
 * socket beneath TLS, so it has to be the last operation on a connection.
 */
#include "platform/tls_server.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <limits>

#include "platform/system_error.hpp"
#include "platform/tls_error.hpp"

namespace platform {

namespace {

// Shorter than socket_wait, so a wait in finish that runs out ends at this deadline and not at the
// five-second limit.
constexpr std::chrono::seconds drain_limit{2};

// OpenSSL's own exit-time clean-up would pull its tables from under a connection that a detached
// thread still serves while the process ends.
void initialise_openssl() {
    // The static makes this run once, even when several threads arrive together. It has to come
    // before the first context is created, because OpenSSL would otherwise initialise itself with
    // its exit handler registered.
    static const bool initialised =
        OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr) == 1;
    (void)initialised;
}

Status configure(SSL_CTX* context) {
    // A maximum of 0 means the highest version the library supports. The cipher list governs TLS
    // 1.2 and the ciphersuites TLS 1.3, so both have to be set.
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(context, 0) != 1 ||
        SSL_CTX_set_cipher_list(context, OSSL_default_cipher_list()) != 1 ||
        SSL_CTX_set_ciphersuites(context, OSSL_default_ciphersuites()) != 1)
        return fail(tls_error_text());
    SSL_CTX_set_security_level(context, 2);
    // No session is kept on this side. Tickets stay at the library's defaults: a device may resume
    // from its own ticket over either version (the token is checked on every request all the
    // same), and the TLS 1.3 tickets sent right after the handshake acknowledge the client's
    // Finished at once, so that a client with Nagle on does not hold its request for a delayed
    // acknowledgement.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // A peer that drops the connection without a closure alert is then reported as
    // SSL_ERROR_ZERO_RETURN instead of a protocol error, which read answers with 0.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    return {};
}

// Runs after configure, so the security level already applies and OpenSSL refuses a certificate
// whose key is too weak for it.
Status load_identity(SSL_CTX* context, std::span<const std::uint8_t> certificate,
                     std::span<const std::uint8_t> key) {
    // OpenSSL takes these lengths as int and long; a larger size would be cut by the casts below.
    if (certificate.size() > static_cast<std::size_t>(INT_MAX) ||
        key.size() > static_cast<std::size_t>(LONG_MAX))
        return fail("TLS certificate or key too large");
    if (SSL_CTX_use_certificate_ASN1(context, static_cast<int>(certificate.size()),
                                     certificate.data()) != 1)
        return fail(tls_error_text());
    // d2i_AutoPrivateKey moves the pointer it is given past the bytes it has parsed, so it gets a
    // copy.
    const unsigned char* cursor = key.data();
    EVP_PKEY* private_key = d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(key.size()));
    if (private_key == nullptr)
        return fail(tls_error_text());
    const int used = SSL_CTX_use_PrivateKey(context, private_key);
    // The context holds its own reference after a successful call, so this one is dropped on both
    // outcomes, before the result is looked at.
    EVP_PKEY_free(private_key);
    if (used != 1 || SSL_CTX_check_private_key(context) != 1)
        return fail(tls_error_text());
    return {};
}

// TimedOut means a full socket_wait went by with the deadline still ahead; DeadlinePassed means
// the caller's own time is up.
enum class Wait { Ready, TimedOut, DeadlinePassed };

// Polls for `events` for at most socket_wait and never past `deadline`.
Result<Wait> wait_for(int fd, short events, TlsConnection::Clock::time_point deadline) {
    for (;;) {
        // Taken afresh on each round, so a poll interrupted by a signal goes on with the time that
        // remains rather than starting over.
        const auto now = TlsConnection::Clock::now();
        if (now >= deadline)
            return Wait::DeadlinePassed;
        const auto left = deadline - now;
        // With 7 s left the poll lasts 5 s and an empty result is TimedOut; with 3 s left it lasts
        // 3 s and the next round finds the deadline passed.
        const bool limited_by_deadline = left <= TlsConnection::socket_wait;
        const auto limit =
            std::min<TlsConnection::Clock::duration>(left, TlsConnection::socket_wait);
        // Rounded up: 0.4 ms left becomes 1 ms, where rounding down would give 0 and make the loop
        // spin until the deadline.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
        pollfd waited{.fd = fd, .events = events, .revents = 0};
        const int ready = ::poll(&waited, 1, static_cast<int>(milliseconds));
        // An error or hang-up on the socket also counts as ready; the caller's next OpenSSL or
        // recv call then meets the condition itself.
        if (ready > 0)
            return Wait::Ready;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_system_error_text());
        }
        if (!limited_by_deadline)
            return Wait::TimedOut;
    }
}

}  // namespace

// Owns the SSL_CTX, so it is released when make fails half-way as well as when the last holder of
// the configuration goes.
struct TlsServerConfig::Context {
    SSL_CTX* ssl = nullptr;
    ~Context() { SSL_CTX_free(ssl); }
};

TlsServerConfig::TlsServerConfig(std::unique_ptr<Context> context) : context_(std::move(context)) {}
// Defaulted here because the unique_ptr can delete a Context only where that type is complete.
TlsServerConfig::~TlsServerConfig() = default;

Result<std::shared_ptr<const TlsServerConfig>> TlsServerConfig::make(
    std::span<const std::uint8_t> certificate, std::span<const std::uint8_t> key) {
    initialise_openssl();
    auto context = std::make_unique<Context>();
    context->ssl = SSL_CTX_new_ex(nullptr, nullptr, TLS_server_method());
    if (context->ssl == nullptr)
        return fail(tls_error_text());
    TRY(configure(context->ssl));
    TRY(load_identity(context->ssl, certificate, key));
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<const TlsServerConfig>(new TlsServerConfig(std::move(context)));
}

// The destructor body runs before the members are destroyed, so the SSL object goes while its
// descriptor is still open. SSL_set_fd leaves closing the descriptor to the socket member.
struct TlsConnection::Session {
    std::shared_ptr<const TlsServerConfig> config;
    UniqueFd socket;
    SSL* ssl = nullptr;
    ~Session() { SSL_free(ssl); }
};

TlsConnection::TlsConnection(std::unique_ptr<Session> session) : session_(std::move(session)) {}
// A moved-from connection has no session, and the other methods use the session unchecked; it may
// only be destroyed or assigned to.
TlsConnection::TlsConnection(TlsConnection&&) noexcept = default;
TlsConnection& TlsConnection::operator=(TlsConnection&&) noexcept = default;
TlsConnection::~TlsConnection() = default;

Result<TlsConnection> TlsConnection::accept(std::shared_ptr<const TlsServerConfig> config,
                                            UniqueFd socket) {
    const int flags = ::fcntl(socket.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(last_system_error_text());
    auto session = std::make_unique<Session>();
    session->ssl = SSL_new(config->context_->ssl);
    if (session->ssl == nullptr || SSL_set_fd(session->ssl, socket.get()) != 1)
        return fail(tls_error_text());
    // Only marks this end as the server; no bytes are exchanged yet.
    SSL_set_accept_state(session->ssl);
    session->config = std::move(config);
    session->socket = std::move(socket);
    return TlsConnection(std::move(session));
}

bool TlsConnection::handshake_done() const {
    return SSL_is_init_finished(session_->ssl) == 1;
}

Result<std::optional<std::size_t>> TlsConnection::read(std::span<std::uint8_t> into,
                                                       Clock::time_point deadline) {
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so an entry left by an earlier
        // call could turn a plain want-read into a failure. errno is cleared so that 0 after
        // SSL_ERROR_SYSCALL can be told from a real system error.
        ERR_clear_error();
        errno = 0;
        std::size_t got = 0;
        const int done = SSL_read_ex(session_->ssl, into.data(), into.size(), &got);
        if (done == 1)
            return std::optional<std::size_t>(got);
        short events = 0;
        switch (SSL_get_error(session_->ssl, done)) {
            case SSL_ERROR_ZERO_RETURN:
                return std::optional<std::size_t>(0);
            case SSL_ERROR_WANT_READ:
                events = POLLIN;
                break;
            case SSL_ERROR_WANT_WRITE:
                events = POLLOUT;
                break;
            case SSL_ERROR_SYSCALL:
                if (errno == 0)
                    return std::optional<std::size_t>(0);
                return fail(last_system_error_text());
            default:
                return fail(tls_error_text());
        }
        const Wait waited = TRY(wait_for(session_->socket.get(), events, deadline));
        // The empty optional keeps a passed deadline apart from 0, which means closed. Partly
        // received records stay inside the SSL object, so a later read can carry on.
        if (waited == Wait::DeadlinePassed)
            return std::optional<std::size_t>();
        if (waited == Wait::TimedOut)
            return fail(system_error_text(EAGAIN));
    }
}

// Returns once OpenSSL has taken all the bytes. The time limit applies to each wait, not to the
// whole transfer, so a slow peer that keeps making progress is not cut off. Empty input succeeds
// without touching the socket.
Status TlsConnection::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ERR_clear_error();
        errno = 0;
        std::size_t written = 0;
        // After a want-read or want-write OpenSSL expects the same buffer and length again;
        // `bytes` changes only on success, which keeps to that.
        const int done = SSL_write_ex(session_->ssl, bytes.data(), bytes.size(), &written);
        if (done == 1) {
            bytes = bytes.subspan(written);
            continue;
        }
        short events = 0;
        switch (SSL_get_error(session_->ssl, done)) {
            case SSL_ERROR_WANT_READ:
                events = POLLIN;
                break;
            case SSL_ERROR_WANT_WRITE:
                events = POLLOUT;
                break;
            case SSL_ERROR_SYSCALL:
                return fail(errno != 0 ? last_system_error_text() : tls_error_text());
            default:
                return fail(tls_error_text());
        }
        const Wait waited =
            TRY(wait_for(session_->socket.get(), events, Clock::now() + socket_wait));
        // The deadline is socket_wait itself, so an expired wait comes back as DeadlinePassed;
        // either expiry is reported as the system's time-out.
        if (waited != Wait::Ready)
            return fail(system_error_text(EAGAIN));
    }
    return {};
}

void TlsConnection::finish() {
    const int fd = session_->socket.get();
    if (::shutdown(fd, SHUT_WR) != 0)
        return;
    // Fixed once before the loop, so successive waits share one allowance.
    const auto deadline = Clock::now() + drain_limit;
    std::array<std::uint8_t, 16384> discarded{};
    for (;;) {
        const ssize_t got = ::recv(fd, discarded.data(), discarded.size(), 0);
        if (got == 0)
            return;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        // Reads on until the socket is empty; only EAGAIN or EWOULDBLOCK reaches the wait below.
        if (got > 0)
            continue;
        auto waited = wait_for(fd, POLLIN, deadline);
        if (!waited || *waited != Wait::Ready)
            return;
    }
}

}  // namespace platform
