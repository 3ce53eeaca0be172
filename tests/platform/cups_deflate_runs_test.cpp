// Rows of one colour and stored bytes written as deflate blocks inflate to exactly those bytes,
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

std::string rows_of(std::uint8_t row_start, const std::array<std::uint8_t, 3>& colour,
                    std::uint64_t pixels, std::uint64_t rows) {
    std::string out;
    for (std::uint64_t row = 0; row < rows; ++row) {
        out += static_cast<char>(row_start);
        for (std::uint64_t i = 0; i < pixels * 3; ++i)
            out += static_cast<char>(colour[i % 3]);
    }
    return out;
}

std::string final_block() {
    return {reinterpret_cast<const char*>(platform::final_empty_block.data()),
            platform::final_empty_block.size()};
}

// Rows around the longest copy of 258 bytes, the lengths whose last copies need care, and a page.
TEST(DeflateRuns, RowsOfAnyLengthInflateToTheirBytes) {
    const std::array<std::uint8_t, 3> colour{255, 7, 144};
    struct Rows {
        std::uint64_t pixels;
        std::uint64_t rows;
    };
    for (const Rows rows : std::initializer_list<Rows>{{1, 1},
                                                       {2, 3},
                                                       {3, 1},
                                                       {86, 2},
                                                       {87, 2},
                                                       {88, 1},
                                                       {171, 1},
                                                       {172, 4},
                                                       {173, 1},
                                                       {259, 3},
                                                       {1637, 1},
                                                       {1637, 900}}) {
        SCOPED_TRACE(std::to_string(rows.pixels) + " x " + std::to_string(rows.rows));
        std::string deflated;
        platform::append_colour_rows(deflated, 0, colour, rows.pixels, rows.rows);
        const std::string expected = rows_of(0, colour, rows.pixels, rows.rows);
        EXPECT_EQ(inflated(deflated + final_block(), expected.size()), expected);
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
    platform::append_colour_rows(deflated, 2, {1, 2, 3}, 100, 3);
    deflated += segment;
    platform::append_colour_rows(deflated, 0, {0, 0, 0}, 10, 1);
    deflated += final_block();
    const std::string expected =
        rows_of(2, {1, 2, 3}, 100, 3) + text + rows_of(0, {0, 0, 0}, 10, 1);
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
        platform::append_colour_rows(deflated, 0, {9, 9, 9}, 3, 1);
        platform::append_stored(deflated, bytes);
        platform::append_colour_rows(deflated, 0, {4, 5, 6}, 2, 1);
        const std::string expected = rows_of(0, {9, 9, 9}, 3, 1) +
                                     std::string(bytes.begin(), bytes.end()) +
                                     rows_of(0, {4, 5, 6}, 2, 1);
        EXPECT_EQ(inflated(deflated + final_block(), expected.size()), expected);
    }
}

}  // namespace
