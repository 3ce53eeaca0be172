#pragma once
// Reading one HTTP/1.1 request under a deadline and strict limits: the request line, the headers
// (names lower-cased, each once), the bearer check before any body byte, and a body only of a
// declared length.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace assistant {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t read_buffer_size = 8192;
inline constexpr std::size_t line_limit = 4096;
inline constexpr std::size_t head_limit = 32768;
inline constexpr std::uint64_t body_limit = 26214400;
inline constexpr std::chrono::seconds request_time_limit{30};

inline constexpr std::string_view pairing_required_text = "Pairing code required";
inline constexpr std::string_view time_limit_text = "Upload time limit reached";
inline constexpr std::string_view body_ended_text =
    "Connection closed before the whole body arrived";

struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;
    std::vector<std::uint8_t> body;
};

// Where a request's bytes come from: one read of the connection, never waiting past `deadline`.
// It answers how many bytes arrived, 0 when the peer closed, or none when the deadline passed.
class RequestSource {
  public:
    virtual ~RequestSource() = default;
    virtual Result<std::optional<std::size_t>> read(std::span<std::uint8_t> into,
                                                    Clock::time_point deadline) = 0;
};

class DeadlineReader {
  public:
    using Now = std::function<Clock::time_point()>;
    DeadlineReader(RequestSource& inner, Clock::time_point deadline, Now now = Clock::now)
        : inner_(inner), deadline_(deadline), now_(std::move(now)) {}

    // One read of the source, or "Upload time limit reached" once the deadline has passed.
    Result<std::size_t> read(std::span<std::uint8_t> into);
    // A request whose turn came after it passed the token gets its time from the turn's start.
    void restart(Clock::time_point deadline) { deadline_ = deadline; }

  private:
    RequestSource& inner_;
    Clock::time_point deadline_;
    Now now_;
};

// The read buffer between the deadline reader and the line reader.
class BufferedReader {
  public:
    explicit BufferedReader(DeadlineReader& reader) : reader_(reader) {}

    // Buffered bytes first, then reads straight into `into` until it is full.
    Status read_exact(std::span<std::uint8_t> into);

  private:
    friend Result<std::string> bounded_line(BufferedReader& reader);
    Result<std::size_t> refill();

    DeadlineReader& reader_;
    std::array<std::uint8_t, read_buffer_size> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// One line with its line end: at most line_limit bytes, UTF-8.
Result<std::string> bounded_line(BufferedReader& reader);

// A header's value by its lower-case name.
std::optional<std::string_view> header(const Request& request, const std::string& name);

// A request whose head has been read and checked, and the length of the body still to come.
struct RequestHead {
    Request request;
    std::uint64_t body_length = 0;
};

// The request line and the headers, the bearer check (skipped without a token) and the checks of
// the declared body; nothing of the body is read.
Result<RequestHead> read_head(BufferedReader& reader, std::optional<std::string_view> token);
// Exactly the declared length, through the same buffer.
Result<Request> read_body(BufferedReader& reader, RequestHead head);

// The head and then the body.
Result<Request> read_request(DeadlineReader& reader, std::optional<std::string_view> token);

// "Bearer " and the token, compared over every byte when the lengths agree.
bool authorized(std::optional<std::string_view> header, std::string_view token);

// Pieces split at "&" and at their first "="; pieces without "=" dropped; the last value of a key
// wins; nothing decoded.
std::map<std::string, std::string> query_parameters(std::string_view query);

}  // namespace assistant
