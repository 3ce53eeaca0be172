/*
 * Turns the bytes of one connection into a Request whose sizes are limited before memory is spent
 * on them. read_request puts a BufferedReader over the DeadlineReader, lets read_head take the
 * head line by line through bounded_line, and gives the same buffer to read_body, because the
 * buffer may already hold the first body bytes when the blank line is found. Failures travel up
 * through TRY as short texts, and the first one ends the reading. query_parameters stands apart
 * and works on text alone.
 */
#include "assistant/http_request.hpp"

#include <algorithm>

#include "platform/decimal_number.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace assistant {

namespace {

constexpr std::string_view line_too_long_text = "HTTP line exceeds 4 KB";
constexpr std::string_view incomplete_headers_text = "Incomplete headers";

bool is_white_space_at(std::string_view text, std::size_t at, std::size_t length) {
    return platform::is_blank(text.substr(at, length));
}

// The words of a UTF-8 line between runs of Unicode white space.
std::vector<std::string_view> words_of(std::string_view line) {
    // The words are views into `line`, so the line must outlive them.
    std::vector<std::string_view> words;
    std::size_t word_start = std::string_view::npos;
    for (std::size_t at = 0; at < line.size();) {
        // At least 1, so that a sequence length of 0 cannot stop the loop from advancing.
        const std::size_t length =
            std::max<std::size_t>(1, platform::utf8_sequence_length(line, at));
        const bool space = is_white_space_at(line, at, length);
        if (space && word_start != std::string_view::npos) {
            words.push_back(line.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (!space && word_start == std::string_view::npos) {
            word_start = at;
        }
        at += length;
    }
    // A word that runs to the end of the line has no space after it to close it. A request line
    // normally ends in "\r\n", which counts as white space, so "GET /a HTTP/1.1\r\n" gives three
    // words without this step.
    if (word_start != std::string_view::npos)
        words.push_back(line.substr(word_start));
    return words;
}

// Changes only A to Z, whatever the locale; the bytes of longer UTF-8 sequences stay as they are.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Splits at the first colon, so a value may hold more of them: "Host: a:80\r\n" gives "host" and
// "a:80". The trim also takes off the line end.
Result<std::pair<std::string, std::string>> header_of(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return fail("Invalid header");
    return std::pair{ascii_lower(line.substr(0, colon)),
                     std::string(platform::trim_white_space(line.substr(colon + 1)))};
}

// `total` starts with the size of the request line, so head_limit covers the whole head, line ends
// and closing blank line included: 32768 bytes pass, 32769 fail.
Status read_headers(BufferedReader& reader, std::size_t total, Request& request) {
    for (;;) {
        const std::string line = TRY(bounded_line(reader));
        total += line.size();
        if (total > head_limit)
            return fail("Headers too large");
        // Only "\r\n" ends the head. A lone "\n" goes on to header_of and fails there for want of
        // a colon.
        if (line == "\r\n")
            return {};
        auto [name, value] = TRY(header_of(line));
        // emplace keeps the first entry and reports the second. Names are already lower-case here,
        // so "Host" and "HOST" collide.
        if (!request.headers.emplace(std::move(name), std::move(value)).second)
            return fail("Duplicate headers");
    }
}

// No header means a body of 0 bytes. The limit is tested here because read_body allocates the
// declared length at once: 26214400 passes, one more fails.
Result<std::uint64_t> declared_length(const Request& request) {
    const auto value = header(request, "content-length");
    if (!value)
        return std::uint64_t{0};
    const auto length = platform::unsigned_decimal(*value, platform::LeadingPlus::allowed);
    if (!length)
        return fail("Invalid content length");
    if (*length > body_limit)
        return fail("Artwork exceeds 25 MB");
    return *length;
}

}  // namespace

// The view points into the request's map and is valid only while that entry lives.
std::optional<std::string_view> header(const Request& request, const std::string& name) {
    const auto found = request.headers.find(name);
    if (found == request.headers.end())
        return std::nullopt;
    return found->second;
}

Result<std::size_t> DeadlineReader::read(std::span<std::uint8_t> into) {
    // Tested before each read, so a peer that keeps sending a few bytes at a time still runs out
    // of time. The source can also reach the deadline while waiting, which comes back as no value
    // and gets the same text.
    if (now_() > deadline_)
        return fail(std::string(time_limit_text));
    const std::optional<std::size_t> got = TRY(inner_.read(into, deadline_));
    if (!got)
        return fail(std::string(time_limit_text));
    return *got;
}

// Overwrites the buffer from its beginning, so it may be called only when start_ has reached end_.
// An answer of 0 means the peer closed.
Result<std::size_t> BufferedReader::refill() {
    start_ = 0;
    end_ = TRY(reader_.read(buffer_));
    return end_;
}

Status BufferedReader::read_exact(std::span<std::uint8_t> into) {
    // For a body of 10000 bytes with 3000 already buffered, 3000 are copied and the other 7000 are
    // read straight into the target.
    const std::size_t buffered = std::min(into.size(), end_ - start_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), buffered, into.begin());
    start_ += buffered;
    into = into.subspan(buffered);
    while (!into.empty()) {
        const std::size_t got = TRY(reader_.read(into));
        if (got == 0)
            return fail(std::string(body_ended_text));
        into = into.subspan(got);
    }
    return {};
}

Result<std::string> bounded_line(BufferedReader& reader) {
    std::string line;
    for (;;) {
        // A close in the middle of a line fails as well; the part already gathered is not
        // returned.
        if (reader.start_ == reader.end_ && TRY(reader.refill()) == 0)
            return fail(std::string(incomplete_headers_text));
        const auto begin = reader.buffer_.begin() + static_cast<std::ptrdiff_t>(reader.start_);
        const auto end = reader.buffer_.begin() + static_cast<std::ptrdiff_t>(reader.end_);
        const auto feed = std::find(begin, end, std::uint8_t{'\n'});
        const auto taken = feed == end ? end : feed + 1;
        // Tested before the append, so `line` cannot grow past line_limit. Without a line feed in
        // the buffer, all of it is taken and the loop reads on.
        if (line.size() + static_cast<std::size_t>(taken - begin) > line_limit)
            return fail(std::string(line_too_long_text));
        line.append(begin, taken);
        reader.start_ += static_cast<std::size_t>(taken - begin);
        if (feed != end)
            break;
    }
    // Tested on the whole line, since a UTF-8 sequence may be split between two refills.
    if (!platform::is_utf8(line))
        return fail("HTTP headers must be UTF-8");
    return line;
}

Result<RequestHead> read_head(BufferedReader& reader, std::optional<std::string_view> token) {
    const std::string request_line = TRY(bounded_line(reader));
    const std::vector<std::string_view> words = words_of(request_line);
    if (words.size() != 3 || words[2] != "HTTP/1.1")
        return fail("Use HTTP/1.1");
    RequestHead head;
    head.request.method = std::string(words[0]);
    head.request.target = std::string(words[1]);
    TRY(read_headers(reader, request_line.size(), head.request));
    // Comes after all headers, because the authorization may stand in any of them, and before the
    // body checks, so a caller without the token learns only that pairing is required.
    if (token && !authorized(header(head.request, "authorization"), *token))
        return fail(std::string(pairing_required_text));
    // read_body knows only a declared length, so any transfer encoding is refused, not just
    // chunked.
    if (head.request.headers.contains("transfer-encoding"))
        return fail("Chunked uploads are not supported");
    head.body_length = TRY(declared_length(head.request));
    return head;
}

Result<Request> read_body(BufferedReader& reader, RequestHead head) {
    Request request = std::move(head.request);
    request.body.resize(static_cast<std::size_t>(head.body_length));
    TRY(reader.read_exact(request.body));
    return request;
}

Result<Request> read_request(DeadlineReader& reader, std::optional<std::string_view> token) {
    BufferedReader buffered(reader);
    RequestHead head = TRY(read_head(buffered, token));
    return read_body(buffered, std::move(head));
}

bool authorized(std::optional<std::string_view> header, std::string_view token) {
    if (!header)
        return false;
    const std::string expected = "Bearer " + std::string(token);
    if (header->size() != expected.size())
        return false;
    // Differences are gathered over the full length instead of returning at the first one, so the
    // time taken does not tell how many leading characters were right. For the token "ab" the
    // header must have exactly 9 characters.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>((*header)[i] ^ expected[i]);
    return difference == 0;
}

std::map<std::string, std::string> query_parameters(std::string_view query) {
    std::map<std::string, std::string> parameters;
    std::size_t start = 0;
    for (;;) {
        // The last piece has no "&" after it; min turns npos into the end of the query.
        // "a=1&b&a=2=3" gives one entry, "a" with "2=3".
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        if (const std::size_t equals = piece.find('='); equals != std::string_view::npos)
            parameters[std::string(piece.substr(0, equals))] =
                std::string(piece.substr(equals + 1));
        if (end == query.size())
            break;
        start = end + 1;
    }
    return parameters;
}

}  // namespace assistant
