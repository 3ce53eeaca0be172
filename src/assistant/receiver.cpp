#include "assistant/receiver.hpp"

#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "assistant/http_response.hpp"
#include "assistant/receiver_connections.hpp"
#include "assistant/thread_census.hpp"
#include "platform/system_error.hpp"

namespace assistant {

namespace {

constexpr std::chrono::milliseconds idle_wait{30};
// Connections whose handshake and request head may be read at once: room for the paired devices
// that connect together, few enough to stay cheap.
constexpr std::size_t connection_places = 16;
// For the handshake and the head together, counted from the accept.
constexpr std::chrono::seconds head_time_limit{5};

// One connection's bytes. Until the head has passed, reads stop at the head's deadline, which ends
// the connection as a socket wait that ran out would.
class ConnectionSource final : public RequestSource {
  public:
    ConnectionSource(platform::TlsConnection& connection, Clock::time_point head_deadline)
        : connection_(connection), head_deadline_(head_deadline) {}

    Result<std::optional<std::size_t>> read(std::span<std::uint8_t> into,
                                            Clock::time_point deadline) override {
        if (!head_deadline_)
            return connection_.read(into, deadline);
        const std::optional<std::size_t> got =
            TRY(connection_.read(into, std::min(deadline, *head_deadline_)));
        if (!got)
            return fail(platform::system_error_text(EAGAIN));
        return got;
    }

    void head_passed() { head_deadline_.reset(); }

  private:
    platform::TlsConnection& connection_;
    std::optional<Clock::time_point> head_deadline_;
};

// What every connection of one run shares.
struct Run {
    explicit Run(AcceptContext accepted) : context(std::move(accepted)) {}
    AcceptContext context;
    ReceiverConnections connections{connection_places};
    std::mutex last_error_mutex;
};

// Plain text, no line end, replaced each time; a failed write changes nothing else.
void write_last_error(Run& run, const std::string& text) {
    const std::lock_guard held(run.last_error_mutex);
    std::ofstream file(run.context.request.app.data_dir / last_error_file,
                       std::ios::binary | std::ios::trunc);
    file << text;
}

// Runs the handler on the run time and waits for it. The run time's owner stops it at exit, which
// can drop the handler unfinished: the connection then ends without an answer.
std::optional<Answer> run_to_completion(const AcceptContext& context, Request request) {
    try {
        auto answer = boost::asio::co_spawn(context.request.app.runtime->executor(),
                                            handle(context.request, std::move(request)),
                                            boost::asio::use_future);
        return answer.get();
    } catch (...) {
        return std::nullopt;
    }
}

// Records the message and answers it; true when an answer went out. A connection ended by a newer
// one or by a stop goes without an answer or a record.
bool refuse(Run& run, ReceiverConnections::Id id, platform::TlsConnection& connection,
            const std::string& message) {
    if (run.connections.ended_from_outside(id))
        return false;
    write_last_error(run, message);
    // Before the handshake is done no answer can be sent.
    if (!connection.handshake_done())
        return false;
    const std::uint16_t status =
        message == pairing_required_text ? http_unauthorized : http_bad_request;
    respond(connection, status, error_body(message));
    return true;
}

// The turn is handed on however the connection ends; once answered, before the connection drains.
class TurnHeld {
  public:
    TurnHeld(ReceiverConnections& connections, ReceiverConnections::Turn turn)
        : connections_(connections), turn_(turn) {}
    ~TurnHeld() { hand_on(); }
    TurnHeld(const TurnHeld&) = delete;
    TurnHeld& operator=(const TurnHeld&) = delete;

    void hand_on() {
        if (std::exchange(held_, false))
            connections_.end_turn(turn_);
    }

  private:
    ReceiverConnections& connections_;
    ReceiverConnections::Turn turn_;
    bool held_ = true;
};

// The reading of one connection: its source, the request's deadline and the read buffer.
struct ConnectionReading {
    ConnectionReading(platform::TlsConnection& connection, Clock::time_point accepted)
        : source(connection, accepted + head_time_limit),
          reader(source, accepted + request_time_limit),
          buffered(reader) {}
    ConnectionReading(const ConnectionReading&) = delete;
    ConnectionReading& operator=(const ConnectionReading&) = delete;

    // Waiting for the turn costs the request none of its time.
    void turn_started() {
        source.head_passed();
        reader.restart(Clock::now() + request_time_limit);
    }

    ConnectionSource source;
    DeadlineReader reader;
    BufferedReader buffered;
};

// After the token: the body and the answer, in the request's turn.
void serve_in_turn(Run& run, ReceiverConnections::Id id, platform::TlsConnection& connection,
                   ConnectionReading& reading, RequestHead head, ReceiverConnections::Turn turn) {
    TurnHeld held(run.connections, turn);
    if (!run.connections.wait_for_turn(turn))
        return;
    reading.turn_started();
    auto request = read_body(reading.buffered, std::move(head));
    if (!request) {
        if (refuse(run, id, connection, request.error())) {
            held.hand_on();
            connection.finish();
        }
        return;
    }
    if (run.context.stop->load() || !run.connections.handling(id))
        return;
    const std::optional<Answer> answer = run_to_completion(run.context, std::move(request).take());
    if (!answer)
        return;
    respond(connection, answer->status, answer->body);
    held.hand_on();
    connection.finish();
}

void serve(Run& run, ReceiverConnections::Id id, platform::TlsConnection& connection,
           Clock::time_point accepted) {
    ConnectionReading reading(connection, accepted);
    auto head = read_head(reading.buffered, run.context.request.token);
    if (!head) {
        if (refuse(run, id, connection, head.error()))
            connection.finish();
        return;
    }
    const std::optional<ReceiverConnections::Turn> turn = run.connections.passed(id);
    if (turn)
        serve_in_turn(run, id, connection, reading, std::move(head).take(), *turn);
}

// The connection's own thread, counted until what it holds is gone.
void start_connection_thread(const std::shared_ptr<Run>& run, ReceiverConnections::Id id,
                             platform::UniqueFd socket) {
    const Clock::time_point accepted = Clock::now();
    auto counted = std::make_unique<CountedThread>();
    try {
        // `run` is taken as a copy of its own, so that the body can move it out and let it go
        // before the thread stops being counted.
        std::thread([run = std::shared_ptr<Run>(run), id, socket = std::move(socket), accepted,
                     counted = std::move(counted)]() mutable {
            const std::unique_ptr<CountedThread> counting = std::move(counted);
            const std::shared_ptr<Run> shared = std::move(run);
            {
                auto connection =
                    platform::TlsConnection::accept(shared->context.tls, std::move(socket));
                if (connection)
                    serve(*shared, id, *connection, accepted);
            }
            shared->connections.leave(id);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the connection closes with the captures.
        run->connections.leave(id);
    }
}

void take_connection(const std::shared_ptr<Run>& run, platform::UniqueFd socket) {
    auto ending = platform::ShutdownHandle::of(socket);
    if (!ending)
        return;
    const std::optional<ReceiverConnections::Id> id =
        run->connections.enter(std::move(ending).take());
    if (id)
        start_connection_thread(run, *id, std::move(socket));
}

enum class Ended { Stopped, AcceptFailed };

Ended accept_loop(const std::shared_ptr<Run>& run, platform::TcpListener& listener) {
    while (!run->context.stop->load()) {
        if (!run->connections.wait_for_room(idle_wait))
            continue;
        auto accepted = listener.accept();
        if (std::holds_alternative<platform::TcpListener::NonePending>(accepted)) {
            std::this_thread::sleep_for(idle_wait);
            continue;
        }
        if (auto* failed = std::get_if<platform::TcpListener::Failed>(&accepted)) {
            std::fprintf(stderr, "Assistant stopped accepting connections: %s\n",
                         failed->text.c_str());
            return Ended::AcceptFailed;
        }
        take_connection(run, std::move(std::get<platform::UniqueFd>(accepted)));
    }
    return Ended::Stopped;
}

}  // namespace

void respond(platform::TlsConnection& connection, std::uint16_t status, const json::Tree& body) {
    const std::string text = response_text(status, body);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    (void)connection.write_all(std::span<const std::uint8_t>(bytes, text.size()));
}

void start_accept_thread(AcceptContext context, platform::TcpListener listener) {
    auto run = std::make_shared<Run>(std::move(context));
    auto counted = std::make_unique<CountedThread>();
    std::thread([run = std::move(run), listener = std::move(listener),
                 counted = std::move(counted)]() mutable {
        // What the thread holds is gone before it stops counting.
        const std::unique_ptr<CountedThread> counting = std::move(counted);
        const std::shared_ptr<Run> running = std::move(run);
        platform::TcpListener accepting = std::move(listener);
        // The stop ends every connection still being read or waiting for its turn, as it ends
        // this thread; a request being handled is still answered. After a failed accept, the
        // connections in flight run to their end.
        if (accept_loop(running, accepting) == Ended::Stopped)
            running->connections.stop();
    }).detach();
}

}  // namespace assistant
