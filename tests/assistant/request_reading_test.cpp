// Reading one request from an in-memory connection under a fake clock: the limits, the header
// rules, the bearer check before the body, and the deadline.
#include <gtest/gtest.h>

#include <deque>

#include "assistant/http_request.hpp"
#include "assistant/http_response.hpp"

namespace {

using assistant::Clock;

// A row below sends 64 letters b instead: the same length and form but another value, and it is
// refused.
const std::string token(64, 'a');
// Carries its own CRLF, so rows append header lines straight after it, and one more CRLF ends the
// header block.
const std::string bearer = "Authorization: Bearer " + token + "\r\n";

// Hands out the given pieces, one a read, then the end of the stream.
class MemorySource final : public assistant::RequestSource {
  public:
    explicit MemorySource(std::deque<std::string> pieces) : pieces_(std::move(pieces)) {}
    // The time argument is ignored because this source never waits; in these tests a time limit
    // can come only from the clock that DeadlineReader reads.
    Result<std::optional<std::size_t>> read(std::span<std::uint8_t> into,
                                            Clock::time_point) override {
        ++reads;
        if (pieces_.empty())
            return std::optional<std::size_t>(0);
        std::string& piece = pieces_.front();
        // Copies no more than the caller's span holds. An empty piece gives 0, the same answer as
        // the end of the stream, which is what the row with an empty request relies on.
        const std::size_t n = std::min(piece.size(), into.size());
        std::copy_n(piece.begin(), n, into.begin());
        // Bytes that did not fit stay at the front of the queue for the next read; the piece is
        // dropped only once it is used up.
        piece.erase(0, n);
        if (piece.empty())
            pieces_.pop_front();
        return std::optional<std::size_t>(n);
    }
    int reads = 0;

  private:
    std::deque<std::string> pieces_;
};

Result<assistant::Request> read_pieces(std::deque<std::string> pieces) {
    MemorySource source(std::move(pieces));
    assistant::DeadlineReader reader(source, Clock::now() + std::chrono::seconds(30));
    return assistant::read_request(reader, token);
}

// Sends the whole text as one piece and folds the result into one string, so that acceptance and
// refusal fit the same table column.
std::string outcome(const std::string& text) {
    auto read = read_pieces({text});
    return read ? "ok" : read.error();
}

TEST(RequestReading, TheTableOfRefusals) {
    const std::string get = "GET /v1/health HTTP/1.1\r\n";
    // The name, colon and space take 8 bytes and the CRLF 2, so 4086 fill bytes make exactly 4096.
    // The limit therefore counts the line ending, and the next constant is one byte over it.
    const std::string line_4096 = "x-fill: " + std::string(4096 - 10, 'f') + "\r\n";
    const std::string line_4097 = "x-fill: " + std::string(4097 - 10, 'f') + "\r\n";
    // Distinct names keep the duplicate rule out of play, and lines of about 1 KB stay under the
    // line limit. The loop ends after 33 lines, at 33287 bytes.
    std::string many_headers;
    for (int i = 0; many_headers.size() < 32768; ++i)
        many_headers += "x-h" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
    struct Case {
        std::string request;
        std::string answer;
    };
    // Several rows differ by one character. A space before the colon makes another header name:
    // "Content-Length : 5" without a body is accepted, and "Authorization : Bearer" does not count
    // as the pairing code. A lone LF may end a header line but not the header block. One plus sign
    // before a length is read, two are not. 26214401 is one byte over 25 * 1024 * 1024, and
    // 18446744073709551616 is 2^64, one more than 64 bits can hold.
    const std::vector<Case> cases{
        {get + bearer + "\r\n", "ok"},
        {get + bearer + line_4096 + "\r\n", "ok"},
        {get + bearer + line_4097 + "\r\n", "HTTP line exceeds 4 KB"},
        {"GET /v1/health HTTP/1.0\r\n" + bearer + "\r\n", "Use HTTP/1.1"},
        {"GET   /v1/health \t HTTP/1.1\r\n" + bearer + "\r\n", "ok"},
        {"GET\u3000/v1/health HTTP/1.1\r\n" + bearer + "\r\n", "ok"},
        {"GET /v1/health HTTP/1.1 extra\r\n" + bearer + "\r\n", "Use HTTP/1.1"},
        {get + bearer + "Content-Length: 0\r\ncontent-length: 0\r\n\r\n", "Duplicate headers"},
        {get + bearer + "x-a: 1\r\nx-a: 1\r\n\r\n", "Duplicate headers"},
        {get + bearer + "Content-Length : 5\r\n\r\n", "ok"},
        {get + "Authorization : Bearer " + token + "\r\n\r\n", "Pairing code required"},
        {get + "\r\n", "Pairing code required"},
        {get + "Authorization: bearer " + token + "\r\n\r\n", "Pairing code required"},
        {get + "Authorization: Bearer " + std::string(64, 'b') + "\r\n\r\n",
         "Pairing code required"},
        {get + "Authorization:   Bearer " + token + "  \r\n\r\n", "ok"},
        {get + "Transfer-Encoding: chunked\r\n\r\n", "Pairing code required"},
        {get + bearer + "Transfer-Encoding: identity\r\n\r\n", "Chunked uploads are not supported"},
        {get + bearer + "Content-Length: 26214401\r\n\r\n", "Artwork exceeds 25 MB"},
        {get + bearer + "Content-Length: -1\r\n\r\n", "Invalid content length"},
        {get + bearer + "Content-Length: 1e3\r\n\r\n", "Invalid content length"},
        {get + bearer + "Content-Length:\r\n\r\n", "Invalid content length"},
        {get + bearer + "Content-Length: ++1\r\n\r\n", "Invalid content length"},
        {get + bearer + "Content-Length: 18446744073709551616\r\n\r\n", "Invalid content length"},
        {get + bearer + "Content-Length: +12\r\n\r\n123456789012", "ok"},
        {get + bearer + "Content-Length: 5\r\n\r\n12",
         "Connection closed before the whole body arrived"},
        {get + bearer + "\n", "Invalid header"},
        {get + bearer + "x-a: 1\n\r\n", "ok"},
        {get + bearer + "no colon\r\n\r\n", "Invalid header"},
        {get + bearer + "x-a: \xff\r\n\r\n", "HTTP headers must be UTF-8"},
        {get + bearer, "Incomplete headers"},
        {get + bearer + "x-a: 1", "Incomplete headers"},
        {"", "Incomplete headers"},
        {get + bearer + many_headers + "\r\n", "Headers too large"},
        {get + bearer + "Expect: 100-continue\r\nContent-Length: 1\r\n\r\nx", "ok"},
    };
    // The failure message is cut to 200 characters because the longest request is over 33 KB.
    for (const Case& row : cases)
        EXPECT_EQ(outcome(row.request), row.answer) << row.request.substr(0, 200);
}

TEST(RequestReading, WhatARequestHolds) {
    // The declared length is exactly the 25 MB limit, which is still allowed. The last piece lies
    // beyond it, so it must not end up in the body.
    auto read = read_pieces({"POST /v1/jobs/a?x=1 HTTP/1.1\r\n", bearer,
                             "X-Artwork-SHA256:  abc \r\nContent-Length: 26214400\r\n\r\n",
                             std::string(26214400, 'b'), "after the body"});
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->method, "POST");
    EXPECT_EQ(read->target, "/v1/jobs/a?x=1");
    // Names are looked up in lower case whatever the sender wrote, and the spaces around the value
    // are gone.
    EXPECT_EQ(read->headers.at("x-artwork-sha256"), "abc");
    EXPECT_EQ(read->headers.at("authorization"), "Bearer " + token);
    EXPECT_EQ(read->body.size(), 26214400u);
}

TEST(RequestReading, NothingOfTheBodyIsReadBeforeTheBearerCheck) {
    // The head, with its blank line, is one piece and the body the next, so a single read is
    // enough to decide. A second read would mean that body bytes were fetched for a sender without
    // the code.
    MemorySource source({"POST /v1/jobs/a HTTP/1.1\r\nContent-Length: 10\r\n\r\n", "0123456789"});
    assistant::DeadlineReader reader(source, Clock::now() + std::chrono::seconds(30));
    auto read = assistant::read_request(reader, token);
    EXPECT_EQ(read.error(), "Pairing code required");
    EXPECT_EQ(source.reads, 1);
}

TEST(RequestReading, WithoutATokenTheBearerCheckIsSkipped) {
    MemorySource source({"GET / HTTP/1.1\r\n\r\n"});
    assistant::DeadlineReader reader(source, Clock::now() + std::chrono::seconds(30));
    EXPECT_TRUE(assistant::read_request(reader, std::nullopt));
}

TEST(RequestReading, PastTheDeadlineNoFurtherReadIsMade) {
    MemorySource source({"GET /v1/health HTTP/1.1\r\n", bearer, "x-a: 1\r\n", "\r\n"});
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    // Counts readings of the clock, not of the source. The first adds 11 s times false, which is
    // nothing, so the readings are 0, 11, 22 and 33 s against a limit of 30 s.
    int reads = 0;
    assistant::DeadlineReader reader(source, start + std::chrono::seconds(30), [&] {
        // Each read of the clock is 11 s later: the fourth read would start past the deadline.
        now += std::chrono::seconds(11) * (reads++ > 0);
        return now;
    });
    EXPECT_EQ(assistant::read_request(reader, token).error(), "Upload time limit reached");
    // The fourth piece, the blank line that would have completed the request, is never fetched.
    EXPECT_EQ(source.reads, 3);
}

TEST(RequestReading, QueryParameters) {
    using Map = std::map<std::string, std::string>;
    // The last of two equal names wins, a part without an equals sign is dropped, and an empty
    // name is kept. Only the first equals sign splits, and neither percent escapes nor plus signs
    // are decoded.
    EXPECT_EQ(assistant::query_parameters("a=1&a=2&b&=e&c=x=y&&d=%41+"),
              (Map{{"a", "2"}, {"", "e"}, {"c", "x=y"}, {"d", "%41+"}}));
    EXPECT_EQ(assistant::query_parameters(""), Map{});
}

TEST(RequestReading, AnswersAsWritten) {
    EXPECT_EQ(assistant::response_text(503, nlohmann::json::object()),
              "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
              "Content-Length: 2\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n{}");
    for (const auto& [status, phrase] :
         std::vector<std::pair<int, std::string>>{{200, "OK"},
                                                  {202, "Accepted"},
                                                  {400, "Bad Request"},
                                                  {401, "Unauthorized"},
                                                  {403, "Forbidden"},
                                                  {404, "Not Found"},
                                                  {409, "Conflict"},
                                                  {500, "Service Unavailable"}})
        EXPECT_EQ(assistant::reason_phrase(static_cast<std::uint16_t>(status)), phrase);
}

}  // namespace
