// The big-endian reads and the PNG chunk walk that the parsers of outside bytes share.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/big_endian.hpp"
#include "platform/chunked_png.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// With five bytes, a 32-bit read fits at offset 1 (bytes 1 to 4) but not at 2. SIZE_MAX guards
// against wrap-around: adding 4 to it gives 3, which would look like an end within the bytes.
TEST(BigEndian, ReadsWhereTheBytesAreThereAndNothingPastThem) {
    const Bytes bytes{0x12, 0x34, 0x56, 0x78, 0x9A};
    struct Case {
        std::size_t offset;
        std::optional<std::uint32_t> be32;
        std::optional<std::uint16_t> be16;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0x12345678u, std::uint16_t{0x1234}},
        {1, 0x3456789Au, std::uint16_t{0x3456}},
        {2, std::nullopt, std::uint16_t{0x5678}},
        {4, std::nullopt, std::nullopt},
        {5, std::nullopt, std::nullopt},
        {SIZE_MAX, std::nullopt, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(platform::read_be32(bytes, c.offset), c.be32) << c.offset;
        EXPECT_EQ(platform::read_be16(bytes, c.offset), c.be16) << c.offset;
    }
}

// The check value is a fixed marker: the walk does not verify it.
Bytes chunk(std::string_view type, const Bytes& data) {
    // Builds length, type, data and check value. The length is big-endian and counts the data
    // alone: 13 bytes of data give 00 00 00 0D, and the chunk takes 12 bytes more than its data.
    Bytes out;
    const auto length = static_cast<std::uint32_t>(data.size());
    for (const int shift : {24, 16, 8, 0})
        out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    for (const std::uint8_t byte : {0xDE, 0xAD, 0xBE, 0xEF})
        out.push_back(byte);
    return out;
}

Bytes png_of(const std::vector<Bytes>& chunks) {
    Bytes png(platform::png_signature.begin(), platform::png_signature.end());
    for (const Bytes& c : chunks)
        png.insert(png.end(), c.begin(), c.end());
    return png;
}

// Writes each visited chunk as type, colon and data size, with a star on the one marked first.
// STOP is recorded before the callback answers false, so it is the last entry.
std::vector<std::string> walked(const Bytes& png) {
    std::vector<std::string> seen;
    platform::walk_png_chunks(png, [&](const platform::PngChunk& c) {
        seen.push_back(std::string(c.type.begin(), c.type.end()) + ":" +
                       std::to_string(c.data.size()) + (c.first ? "*" : ""));
        return !c.is("STOP");
    });
    return seen;
}

TEST(PngChunks, WalksWholeChunksInOrderAndStopsWhereOneRunsPastTheBytes) {
    using Seen = std::vector<std::string>;
    const Bytes whole =
        png_of({chunk("IHDR", Bytes(13)), chunk("IDAT", {1, 2}), chunk("IEND", {})});
    EXPECT_EQ(walked(whole), (Seen{"IHDR:13*", "IDAT:2", "IEND:0"}));

    Bytes cut = whole;
    // IEND takes 12 bytes, so dropping 13 removes it and the last byte of IDAT's check value.
    // IDAT's data is still whole, yet the chunk must not be reported.
    cut.resize(cut.size() - 13);  // the last two chunks lose their ends
    EXPECT_EQ(walked(cut), (Seen{"IHDR:13*"}));

    const Bytes stopped = png_of({chunk("STOP", {}), chunk("IEND", {})});
    EXPECT_EQ(walked(stopped), (Seen{"STOP:0*"}));

    // Shorter than the signature, so there is no chunk to visit.
    EXPECT_TRUE(walked(Bytes{0x89, 0x50}).empty());
}

TEST(PngChunks, GivesTheStoredCheckValueAndTheEndOfEachChunk) {
    const Bytes png = png_of({chunk("pHYs", Bytes(9))});
    platform::walk_png_chunks(png, [&](const platform::PngChunk& c) {
        EXPECT_EQ(c.crc, 0xDEADBEEFu);
        // The end is an offset from the start of the file, not of the chunk: 8 bytes of signature,
        // 12 of framing and 9 of data make 29, the size of the whole file.
        EXPECT_EQ(c.end, png.size());
        return true;
    });
}

}  // namespace
