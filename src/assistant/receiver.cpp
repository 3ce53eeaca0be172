#include "assistant/receiver.hpp"

#include <boost/asio/use_future.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <type_traits>
#include <variant>

#include "assistant/http_response.hpp"
#include "assistant/thread_census.hpp"

namespace assistant {

namespace {

constexpr std::chrono::milliseconds idle_wait{30};

class ConnectionSource final : public RequestSource {
  public:
    explicit ConnectionSource(platform::TlsConnection& connection) : connection_(connection) {}
    Result<std::optional<std::size_t>> read(std::span<std::uint8_t> into,
                                            Clock::time_point deadline) override {
        return connection_.read(into, deadline);
    }

  private:
    platform::TlsConnection& connection_;
};

// Plain text, no line end, replaced each time; a failed write changes nothing else.
void write_last_error(const std::filesystem::path& data_dir, const std::string& text) {
    std::ofstream file(data_dir / last_error_file, std::ios::binary | std::ios::trunc);
    file << text;
}

enum class Next { Accept, End };

// Runs the handler on the run time and waits for it. The run time's owner stops it at exit, which
// can drop the handler unfinished: the thread then ends.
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

Next serve(const AcceptContext& context, platform::UniqueFd socket) {
    auto connection = platform::TlsConnection::accept(context.tls, std::move(socket));
    if (!connection)
        return Next::Accept;
    ConnectionSource source(*connection);
    DeadlineReader reader(source, Clock::now() + request_time_limit);
    auto request = read_request(reader, context.request.token);
    if (!request) {
        write_last_error(context.request.app.data_dir, request.error());
        // Before the handshake is done no answer can be sent.
        if (connection->handshake_done()) {
            const std::uint16_t status =
                request.error() == pairing_required_text ? http_unauthorized : http_bad_request;
            respond(*connection, status, error_body(request.error()));
            connection->finish();
        }
        return Next::Accept;
    }
    if (context.stop->load())
        return Next::End;
    const std::optional<Answer> answer = run_to_completion(context, std::move(request).take());
    if (!answer)
        return Next::End;
    respond(*connection, answer->status, answer->body);
    connection->finish();
    return Next::Accept;
}

void accept_loop(const AcceptContext& context, platform::TcpListener& listener) {
    while (!context.stop->load()) {
        auto accepted = listener.accept();
        if (std::holds_alternative<platform::TcpListener::NonePending>(accepted)) {
            std::this_thread::sleep_for(idle_wait);
            continue;
        }
        if (auto* failed = std::get_if<platform::TcpListener::Failed>(&accepted)) {
            std::fprintf(stderr, "Assistant stopped accepting connections: %s\n",
                         failed->text.c_str());
            return;
        }
        if (serve(context, std::move(std::get<platform::UniqueFd>(accepted))) == Next::End)
            return;
    }
}

}  // namespace

void respond(platform::TlsConnection& connection, std::uint16_t status, const json::Tree& body) {
    const std::string text = response_text(status, body);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    (void)connection.write_all(std::span<const std::uint8_t>(bytes, text.size()));
}

void start_accept_thread(AcceptContext context, platform::TcpListener listener) {
    auto counted = std::make_unique<CountedThread>();
    std::thread([context = std::move(context), listener = std::move(listener),
                 counted = std::move(counted)]() mutable {
        // What the thread holds is gone before it stops counting.
        const std::unique_ptr<CountedThread> counting = std::move(counted);
        AcceptContext run = std::move(context);
        platform::TcpListener accepting = std::move(listener);
        accept_loop(run, accepting);
    }).detach();
}

}  // namespace assistant
