#pragma once
// The accept thread of a started receiver and the threads of its connections: handshakes and
// request heads are read side by side under a short deadline, and requests that showed the token
// are handled one at a time on the run time, in the order they showed it, until the run's stop
// flag is set.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string_view>

#include "assistant/routes.hpp"
#include "json/tree.hpp"
#include "platform/net_listener.hpp"
#include "platform/tls_server.hpp"

namespace assistant {

inline constexpr std::string_view last_error_file = "assistant-last-error.txt";

struct AcceptContext {
    RequestContext request;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<const platform::TlsServerConfig> tls;
};

// Writes the answer; write failures are ignored, as the connection closes next in any case.
void respond(platform::TlsConnection& connection, std::uint16_t status, const json::Tree& body);

// Starts the thread and lets it go: it is never joined and ends by itself, as do the threads of
// its connections.
void start_accept_thread(AcceptContext context, platform::TcpListener listener);

}  // namespace assistant
