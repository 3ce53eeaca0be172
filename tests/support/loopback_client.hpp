#pragma once
// Plain TCP on 127.0.0.1 for tests that play the browser or a stray local process.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

class LoopbackSocket {
  public:
    // Throws when nothing listens there.
    explicit LoopbackSocket(std::uint16_t port);
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool send(std::string_view bytes);
    // Everything until the peer closes or `limit` passes.
    std::string receive_all(std::chrono::milliseconds limit);
    // Closes with a reset instead of an orderly end.
    void reset();

  private:
    int descriptor_ = -1;
};

// False when the port refuses connections.
bool accepts_connections(std::uint16_t port);

// Sends `request` and reads the whole answer.
std::string exchange(std::uint16_t port, std::string_view request,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

struct HttpAnswer {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // in order
    std::string body;
};
// Nothing when the text is not an HTTP/1.1 answer.
std::optional<HttpAnswer> parse_http_answer(std::string_view text);

}  // namespace testing_support
