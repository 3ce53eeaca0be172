#include "main/frontend_server.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/system_error.hpp"

namespace app {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

// A body over this limit makes the read fail, and the connection then closes without a response.
constexpr std::size_t max_request_body = std::size_t{64} * 1024 * 1024;
constexpr std::size_t max_connections = 64;
// A connection that sends nothing for this long is closed, so that idle or half-open clients
// cannot hold every connection slot.
constexpr int idle_timeout_ms = 10'000;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response plain(const Request& request, http::status status, std::string text) {
    Response response(status, request.version());
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(text);
    // Sets Content-Length from the body, so it has to follow the assignment of the body.
    response.prepare_payload();
    return response;
}

bool is_json(std::string_view content_type) {
    // Parameters are cut off first: "application/json; charset=utf-8" is compared as
    // "application/json". Without a semicolon, find gives npos and the whole value is compared.
    const std::string_view media = content_type.substr(0, content_type.find(';'));
    return beast::iequals(media, "application/json");
}

// The connection's socket as beast reads it, giving up when nothing arrives in time (the socket
// itself would wait for ever: asio polls again when a receive time-out fires).
class IdleLimitedStream {
  public:
    explicit IdleLimitedStream(tcp::socket& socket) : socket_(socket) {}

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers, beast::error_code& error) {
        pollfd wanted{.fd = socket_.native_handle(), .events = POLLIN, .revents = 0};
        int ready = 0;
        // A signal can interrupt poll; the wait then starts again with the full time-out.
        do {
            ready = ::poll(&wanted, 1, idle_timeout_ms);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) {
            error = ready == 0 ? boost::asio::error::timed_out
                               : beast::error_code(errno, boost::system::system_category());
            return 0;
        }
        // poll also returns when the peer has closed or the socket has failed, and this read then
        // reports it through error.
        return socket_.read_some(buffers, error);
    }

    // Beast's synchronous stream requirements ask for a throwing overload beside the one with an
    // error code.
    template <class Buffers>
    std::size_t read_some(const Buffers& buffers) {
        beast::error_code error;
        const std::size_t count = read_some(buffers, error);
        if (error)
            throw beast::system_error(error);
        return count;
    }

  private:
    tcp::socket& socket_;
};

class Server final : public FrontendServer {
  public:
    Server(int listener, std::uint16_t port, AssetTable assets, RequestAnswerer answer)
        : listener_(listener), port_(port), assets_(assets), answer_(std::move(answer)) {
        // The thread starts in the constructor body because the mutex, the list and the flag are
        // declared after accepting_; started from the initializer list, it could use them before
        // they are constructed.
        accepting_ = std::thread([this] { accept_loop(); });
    }

    ~Server() override {
        {
            // The flag is set under the same lock as the shutdowns, so a connection accepted
            // afterwards is closed by accept_loop instead of being missed here. Shutting down a
            // socket wakes a thread waiting to read from it.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (int fd : open_connections_)
                ::shutdown(fd, SHUT_RDWR);
        }
        ::shutdown(listener_, SHUT_RDWR);
        // The listener's shutdown makes accept4 fail, which ends the loop. The descriptor is
        // closed only after the join, so the loop cannot call accept4 on a number that has been
        // reused.
        accepting_.join();
        ::close(listener_);
        std::unique_lock lock(mutex_);
        // The connection threads are detached and use this object, so this wait takes the place of
        // joining them. A thread waiting for a command's answer is not woken by the shutdown;
        // destruction lasts until that command answers or drops its callback.
        idle_.wait(lock, [this] { return open_connections_.empty(); });
    }

    std::uint16_t port() const override { return port_; }

  private:
    void accept_loop() {
        while (true) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            std::lock_guard lock(mutex_);
            // Beyond 64 open connections a new one is closed at once, without an HTTP response.
            if (stopping_ || open_connections_.size() >= max_connections) {
                ::close(fd);
                continue;
            }
            // Registered before its thread starts, so the destructor cannot find the list empty
            // while a connection is about to be served.
            open_connections_.push_back(fd);
            std::thread([this, fd] { serve_connection(fd); }).detach();
        }
    }

    // One connection, request after request, on its own thread. A request is refused from its
    // header alone, before its body is read; the connection then closes, as the body is unread.
    void serve_connection(int fd) {
        {
            boost::asio::io_context io;
            beast::error_code error;
            tcp::socket socket(io);
            socket.assign(tcp::v4(), fd, error);
            IdleLimitedStream stream(socket);
            // Kept across requests, since a read may already have taken in the beginning of the
            // next one.
            beast::flat_buffer buffer;
            while (!error) {
                // A parser handles a single message, so each round needs a fresh one.
                http::request_parser<http::string_body> parser;
                parser.body_limit(max_request_body);
                http::read_header(stream, buffer, parser, error);
                if (error)
                    break;
                std::optional<Response> response = refusal(parser.get());
                if (response) {
                    response->keep_alive(false);
                } else {
                    // Continues with the same parser, whose header is already complete, and so
                    // reads just the body.
                    http::read(stream, buffer, parser, error);
                    if (error)
                        break;
                    response = respond(parser.get());
                }
                http::write(socket, *response, error);
                if (!response->keep_alive())
                    break;
            }
            socket.shutdown(tcp::socket::shutdown_both, error);
            // The socket closes the descriptor as it goes.
        }
        std::lock_guard lock(mutex_);
        open_connections_.remove(fd);
        // Notified while the lock is held, so the destructor cannot finish and destroy the
        // condition variable during this call.
        idle_.notify_all();
    }

    // Only requests addressed to this server by its loopback name: a page elsewhere that resolves
    // its own name to 127.0.0.1 must not reach the commands.
    bool addressed_to_us(const Request& request) const {
        const std::string port = std::to_string(port_);
        const std::string_view host = request[http::field::host];
        // The port must be part of the header: on port 8080 "localhost:8080" passes and a bare
        // "localhost" does not. A missing Host header reads as empty and is refused.
        return host == "127.0.0.1:" + port || host == "localhost:" + port;
    }

    bool from_our_origin(const Request& request) const {
        const auto origin = request.find(http::field::origin);
        // A request without an Origin header is accepted, as clients other than browsers usually
        // send none. An Origin of "null" matches neither address and is refused.
        if (origin == request.end())
            return true;
        const std::string port = std::to_string(port_);
        return origin->value() == "http://127.0.0.1:" + port ||
               origin->value() == "http://localhost:" + port;
    }

    // What the header alone refuses: another host, a method other than reading, or a command
    // from another origin or not in JSON.
    std::optional<Response> refusal(const Request& request) const {
        if (!addressed_to_us(request))
            return plain(request, http::status::forbidden, "Unknown host.");
        if (is_ipc(request)) {
            if (!from_our_origin(request)) {
                return plain(request, http::status::forbidden,
                             "Requests from other origins are refused.");
            }
            if (!is_json(request[http::field::content_type])) {
                return plain(request, http::status::unsupported_media_type,
                             "POST /ipc takes application/json.");
            }
            return std::nullopt;
        }
        // A POST to a path other than /ipc ends here, while a GET of /ipc passes and is answered
        // as an asset request.
        if (request.method() != http::verb::get && request.method() != http::verb::head)
            return plain(request, http::status::method_not_allowed, "Method not allowed.");
        return std::nullopt;
    }

    static std::string_view path_of(const Request& request) {
        const std::string_view target = request.target();
        // "/app?x=1#top" gives "/app"; without a query or fragment the whole target remains. The
        // view points into the request, which must outlive it.
        return target.substr(0, target.find_first_of("?#"));
    }

    static bool is_ipc(const Request& request) {
        return request.method() == http::verb::post && path_of(request) == "/ipc";
    }

    Response respond(const Request& request) {
        if (is_ipc(request))
            return invoke(request);
        auto asset = answer_asset_request(assets_, path_of(request));
        if (!asset)
            return plain(request, http::status::not_found, asset.error());
        Response response(http::status::ok, request.version());
        response.set(http::field::content_type, asset->media_type);
        response.keep_alive(request.keep_alive());
        response.body() = std::move(asset->bytes);
        response.prepare_payload();
        return response;
    }

    // A cross-site page can post to 127.0.0.1 as well; a JSON body needs a preflight it never gets
    // (the origin and the media type are checked by refusal()).
    Response invoke(const Request& request) {
        std::promise<std::string> answered;
        std::future<std::string> answer = answered.get_future();
        // std::function needs a copyable callable and a promise can only be moved, hence the
        // shared pointer. When the last copy of the callback goes without an answer, the promise
        // breaks and get() below throws, which becomes the 500 response.
        auto done = [promise = std::make_shared<std::promise<std::string>>(std::move(answered))](
                        std::string text) {
            try {
                promise->set_value(std::move(text));
            } catch (const std::future_error&) {
                // a second answer is ignored
            }
        };
        answer_(request.body(), std::move(done));
        Response response(http::status::ok, request.version());
        try {
            // Blocks this connection's thread until the command answers, from whichever thread
            // that happens. No read is pending meanwhile, so the idle time-out does not cut off a
            // slow command.
            response.body() = answer.get();
        } catch (const std::future_error&) {
            return plain(request, http::status::internal_server_error,
                         "The command ended without an answer.");
        }
        response.set(http::field::content_type, "application/json");
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        return response;
    }

    const int listener_;
    const std::uint16_t port_;
    const AssetTable assets_;
    // Called from several connection threads, possibly at the same time, so the callable must
    // allow concurrent calls.
    const RequestAnswerer answer_;
    std::thread accepting_;
    std::mutex mutex_;
    std::condition_variable idle_;
    // Guarded by mutex_, as is stopping_. Its size is also the count held against max_connections.
    std::list<int> open_connections_;
    bool stopping_ = false;
};

// On success the caller owns the returned descriptor and bound holds the actual port; on failure
// bound is left untouched.
Result<int> listen_on_loopback(std::uint16_t port, std::uint16_t& bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(platform::last_system_error_text());
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // getsockname overwrites the address with the one in use, which is how a requested port 0
    // turns into the port the system picked.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The error text is taken before close, which may change errno.
        std::string text = platform::last_system_error_text();
        ::close(fd);
        return fail("Could not listen on 127.0.0.1:" + std::to_string(port) + ": " + text);
    }
    bound = ntohs(address.sin_port);
    return fd;
}

}  // namespace

Result<std::unique_ptr<FrontendServer>> FrontendServer::start(std::uint16_t port, AssetTable assets,
                                                              RequestAnswerer answer) {
    std::uint16_t bound = 0;
    const int listener = TRY(listen_on_loopback(port, bound));
    return std::unique_ptr<FrontendServer>(
        std::make_unique<Server>(listener, bound, assets, std::move(answer)));
}

Result<std::unique_ptr<FrontendServer>> serve_frontend(std::uint16_t port, AssetTable assets,
                                                       RequestAnswerer answer) {
    auto server = TRY(FrontendServer::start(port, assets, std::move(answer)));
    // Printed once the socket listens, so a client that waits for this line can connect at once.
    // The port is the bound one, even when 0 was requested.
    std::fprintf(stderr, "serving http://127.0.0.1:%u/\n", static_cast<unsigned>(server->port()));
    std::fflush(stderr);
    return server;
}

}  // namespace app
