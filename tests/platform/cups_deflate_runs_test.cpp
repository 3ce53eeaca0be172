// Runs of one colour and stored bytes written as deflate blocks inflate to exactly those bytes,
// however long, and join other deflate data on either side.
#include "platform/cups_deflate_runs.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Raw inflate of a whole stream; empty when it is not valid or does not end.
std::string inflated(const std::string& deflated, std::size_t expected) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return {};
    std::string out(expected + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : std::string();
}

std::string repeated(const std::array<std::uint8_t, 3>& colour, std::uint64_t bytes) {
    std::string out;
    for (std::uint64_t i = 0; i < bytes; ++i)
        out += static_cast<char>(colour[i % 3]);
    return out;
}

std::string final_block() {
    return {reinterpret_cast<const char*>(platform::final_empty_block.data()),
            platform::final_empty_block.size()};
}

// Around the longest copy of 258 bytes, the lengths whose last copies need care, and a page.
TEST(DeflateRuns, ARunOfAnyLengthInflatesToItsBytes) {
    const std::array<std::uint8_t, 3> colour{255, 7, 144};
    for (std::uint64_t bytes :
         {3, 6, 9, 258, 261, 264, 513, 516, 519, 777, 3 * 1637, 3 * 1637 * 900}) {
        SCOPED_TRACE(bytes);
        std::string deflated;
        platform::append_colour_run(deflated, colour, bytes);
        EXPECT_EQ(inflated(deflated + final_block(), bytes), repeated(colour, bytes));
    }
}

// Between zlib's own sync-flushed segments, as a strip has them.
TEST(DeflateRuns, RunsJoinZlibSegments) {
    const std::string text = "ink on paper, ink on paper";
    std::string segment(256, '\0');
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(segment.data());
    stream.avail_out = static_cast<uInt>(segment.size());
    ASSERT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
    segment.resize(segment.size() - stream.avail_out);
    deflateEnd(&stream);

    std::string deflated;
    platform::append_colour_run(deflated, {1, 2, 3}, 300);
    deflated += segment;
    platform::append_colour_run(deflated, {0, 0, 0}, 30);
    deflated += final_block();
    const std::string expected = repeated({1, 2, 3}, 300) + text + repeated({0, 0, 0}, 30);
    EXPECT_EQ(inflated(deflated, expected.size()), expected);
}

// Stored blocks hold at most 65535 bytes: longer stretches take several.
TEST(DeflateRuns, StoredBytesOfAnyLengthInflateToThemselvesBetweenRuns) {
    for (std::size_t size : {1, 65535, 65536, 200000}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
        std::string deflated;
        platform::append_colour_run(deflated, {9, 9, 9}, 9);
        platform::append_stored(deflated, bytes);
        platform::append_colour_run(deflated, {4, 5, 6}, 6);
        const std::string expected = repeated({9, 9, 9}, 9) +
                                     std::string(bytes.begin(), bytes.end()) +
                                     repeated({4, 5, 6}, 6);
        EXPECT_EQ(inflated(deflated + final_block(), expected.size()), expected);
    }
}

}  // namespace
