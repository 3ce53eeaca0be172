// Any bytes as one connection's input: the first byte sets how many bytes each read hands out, the
// second how far the fake clock moves between reads; the rest is the stream. A request read must
// hold what its head declared, and its answer must be writable.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assistant/http_request.hpp"
#include "assistant/http_response.hpp"

namespace {

const std::string token(64, '7');

class FuzzSource final : public assistant::RequestSource {
  public:
    FuzzSource(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}
    Result<std::optional<std::size_t>> read(std::span<std::uint8_t> into,
                                            assistant::Clock::time_point) override {
        const std::size_t n = std::min({piece_, into.size(), size_ - at_});
        std::copy_n(data_ + at_, n, into.begin());
        at_ += n;
        return std::optional<std::size_t>(n);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t piece = std::size_t{data[0]} + 1;
    const auto step = std::chrono::seconds(data[1] % 16);
    FuzzSource source(data + 2, size - 2, piece);
    auto now = assistant::Clock::time_point{};
    assistant::DeadlineReader reader(source, now + assistant::request_time_limit, [&] {
        now += step;
        return now;
    });
    auto request = assistant::read_request(reader, token);
    if (!request) {
        if (request.error().empty())
            std::abort();
        (void)assistant::response_text(400, assistant::error_body(request.error()));
        return 0;
    }
    std::uint64_t declared = 0;
    if (const auto length = request->headers.find("content-length");
        length != request->headers.end()) {
        const std::string& text = length->second;
        const std::size_t digits = text.starts_with('+') ? 1 : 0;
        const auto parsed =
            std::from_chars(text.data() + digits, text.data() + text.size(), declared);
        if (parsed.ec != std::errc{})
            std::abort();
    }
    if (request->body.size() != declared)
        std::abort();
    for (const auto& [name, value] : request->headers) {
        if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            std::abort();
    }
    (void)assistant::query_parameters(request->target);
    return 0;
}
