/*
 * Checks what jpeg reads from the header segments of a JPEG, namely density, orientation and the
 * presence of an ICC profile, and the texts it fails with. The input is put together byte by byte:
 * Tiff and icc_profile make payloads, exif_segment, icc_segment and jfif wrap data in segments,
 * and jpeg_of adds the start and end markers. The bytes then go through read_ok or read_error,
 * which return the metadata or the failure text. The last tests use output of libjpeg and
 * exiftool, so the reader also meets data that these builders did not shape.
 */
#include "windows_print/image_metadata.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <jpeglib.h>
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

using windows_print::image_metadata::jpeg;
using windows_print::image_metadata::JpegMetadata;
using windows_print::image_metadata::exif::ByteOrder;
using Bytes = std::vector<std::uint8_t>;
namespace exif = windows_print::image_metadata::exif;

// ---- byte builders ------------------------------------------------------------------------------

Bytes text(std::string_view s) {
    // Text containing zero bytes needs an explicit length, as in {"JFIF\0", 5}; a bare literal
    // would end at the first zero.
    return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The high byte comes first, as JPEG and ICC store numbers: 300 becomes 01 2C.
Bytes be16(unsigned v) {
    return {std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// The length field counts its own two bytes but not the marker, so the 14-byte JFIF payload is
// announced as 16. The field has 16 bits, which limits a payload to 65533 bytes.
Bytes segment(std::uint8_t marker, const Bytes& payload) {
    return cat({{0xFF, marker}, be16(payload.size() + 2), payload});
}

// Inputs that must end early or carry stray bytes are joined with cat instead, because this
// function always adds the end marker.
Bytes jpeg_of(std::initializer_list<Bytes> segments) {
    Bytes out{0xFF, 0xD8};
    for (const Bytes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    return cat({out, {0xFF, 0xD9}});
}

// Unit 1 means dots per inch, 2 dots per centimetre, and 0 that x and y give only an aspect ratio.
// The two zeros at the end declare a thumbnail of no size.
Bytes jfif(std::uint8_t unit, unsigned x, unsigned y) {
    return segment(0xE0, cat({text({"JFIF\0", 5}), {1, 2, unit}, be16(x), be16(y), {0, 0}}));
}

// A TIFF block in either byte order: the first directory at offset 8, extra data after it.
class Tiff {
  public:
    explicit Tiff(ByteOrder order) : order_(order) {}

    // The value field must be four bytes already in the block's byte order. An entry is then 2 + 2
    // + 4 + 4 = 12 bytes, the size that block reckons with.
    Tiff& entry(unsigned tag, unsigned type, std::uint32_t count, Bytes value_field) {
        entries_.push_back(cat({u16(tag), u16(type), u32(count), value_field}));
        return *this;
    }
    // Type 3 is a 16-bit number. In both byte orders it fills the first half of the four-byte
    // field, and zeros fill the rest. The count can be set apart from the value to make an entry
    // that the reader should ignore.
    Tiff& short_value(unsigned tag, unsigned value, std::uint32_t count = 1) {
        return entry(tag, 3, count, cat({u16(value), {0, 0}}));
    }
    // The rational is stored after the directory; its offset goes into the value field.
    Tiff& rational(unsigned tag, std::uint32_t numerator, std::uint32_t denominator) {
        // Kept aside until block runs, because the offset depends on how many entries there will
        // be in the end.
        rationals_.push_back({tag, cat({u32(numerator), u32(denominator)})});
        return *this;
    }

    Bytes block() const {
        const std::size_t count = entries_.size() + rationals_.size();
        // The data follows 8 header bytes, 2 for the entry count, 12 for each entry and 4 for the
        // offset of the next directory. One short and two rationals give 8 + 2 + 36 + 4 = 50, so
        // the first rational lies at 50 and the second at 58.
        std::size_t data_offset = 8 + 2 + 12 * count + 4;
        Bytes directory = u16(count);
        Bytes data;
        for (const Bytes& e : entries_)
            directory = cat({directory, e});
        // Rationals are placed after the other entries whatever the order of calls, so tag 296 can
        // stand before 282. The reader must not depend on ascending tags to pass these tests.
        for (const auto& [tag, value] : rationals_) {
            directory = cat({directory, u16(tag), u16(5), u32(1), u32(data_offset + data.size())});
            data = cat({data, value});
        }
        const Bytes mark = order_ == ByteOrder::little_endian ? text("II") : text("MM");
        // 42 is the TIFF magic number, 8 the offset of the directory just behind this header, and
        // the zero after the directory says that no other follows.
        return cat({mark, u16(42), u32(8), directory, u32(0), data});
    }

    Bytes u16(unsigned v) const {
        Bytes b = be16(v);
        if (order_ == ByteOrder::little_endian)
            std::reverse(b.begin(), b.end());
        return b;
    }
    Bytes u32(std::uint32_t v) const {
        Bytes b = be32(v);
        if (order_ == ByteOrder::little_endian)
            std::reverse(b.begin(), b.end());
        return b;
    }

  private:
    ByteOrder order_;
    std::vector<Bytes> entries_;
    std::vector<std::pair<unsigned, Bytes>> rationals_;
};

// Offsets inside the TIFF block count from its own first byte, not from the six bytes of the name
// before it.
Bytes exif_segment(const Bytes& tiff) {
    return segment(0xE1, cat({text({"Exif\0\0", 6}), tiff}));
}

// A well-formed profile of `length` bytes whose tags each cover the given (offset, size).
Bytes icc_profile(std::size_t length,
                  std::vector<std::pair<std::uint32_t, std::uint32_t>> tags = {}) {
    // Built at full header size, then cut, so that a short profile can be made too.
    Bytes profile(std::max(length, 132 + 12 * tags.size()), 0);
    // The first four bytes state the profile's total length, which the reader compares with the
    // number of bytes it has joined.
    const Bytes size = be32(length);
    std::copy(size.begin(), size.end(), profile.begin());
    // An ICC profile carries this signature at offset 36.
    const Bytes signature = text("acsp");
    std::copy(signature.begin(), signature.end(), profile.begin() + 36);
    // The number of tags stands at 128 and the table starts at 132, with 12 bytes for each tag:
    // signature, offset and size.
    const Bytes count = be32(tags.size());
    std::copy(count.begin(), count.end(), profile.begin() + 128);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Bytes entry = cat({text("desc"), be32(tags[i].first), be32(tags[i].second)});
        std::copy(entry.begin(), entry.end(), profile.begin() + 132 + 12 * i);
    }
    // Cutting comes last, so the table can promise more than is there: a length of 150 with two
    // tags breaks off before the 132 + 24 = 156 bytes they need.
    profile.resize(length);
    return profile;
}

// Sequence numbers start at 1. The name and these two numbers take 14 bytes, which is also the
// smallest payload the reader accepts.
Bytes icc_segment(std::uint8_t sequence, std::uint8_t total, const Bytes& chunk) {
    return segment(0xE2, cat({text({"ICC_PROFILE\0", 12}), {sequence, total}, chunk}));
}

// Takes the bytes from `from` up to but not including `to`, so slices that share a boundary join
// without a gap or overlap.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + from, bytes.begin() + to);
}

// A failure is recorded and the defaults are returned, so a caller can look at the fields without
// touching a result that holds an error.
JpegMetadata read_ok(const Bytes& data) {
    auto result = jpeg(data);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : JpegMetadata{};
}

// The word for success equals none of the expected failure texts, so input accepted by mistake
// shows up in the comparison.
std::string read_error(const Bytes& data) {
    auto result = jpeg(data);
    return result.ok() ? "(accepted)" : result.error();
}

using Density = std::optional<std::pair<double, double>>;

// ---- walk ---------------------------------------------------------------------------------------

TEST(JpegMetadata, SignatureAloneGivesTheDefaults) {
    const JpegMetadata metadata = read_ok({0xFF, 0xD8});
    EXPECT_FALSE(metadata.density);
    EXPECT_EQ(metadata.orientation, 1);
    EXPECT_FALSE(metadata.embedded_icc_profile);
}

// Extra FF bytes before a marker are filling, and the markers D0, 01 and D8 have no length. A
// reader that took the bytes behind them for a length would lose its place and miss the JFIF
// segment.
TEST(JpegMetadata, SkipsFillBytesAndMarkersWithoutLength) {
    const Bytes data = cat({{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01, 0xFF, 0xD8},
                            jfif(1, 200, 100),
                            {0xFF, 0xD9}});
    EXPECT_EQ(read_ok(data).density, Density({200, 100}));
}

TEST(JpegMetadata, StopsAtStartOfScanAndAtEndOfImage) {
    // DA starts the scan and D9 ends the image. Reading on would fail in both cases: 00 01 is too
    // small for a segment length, and 00 is no marker.
    for (std::uint8_t end : {0xDA, 0xD9}) {
        // What follows the end marker is image data, never a header.
        const Bytes data = cat({{0xFF, 0xD8}, jfif(1, 300, 300), {0xFF, end, 0x00, 0x01, 0x02}});
        EXPECT_EQ(read_ok(data).density, Density({300, 300})) << int(end);
    }
}

TEST(JpegMetadata, DataEndingBeforeAnEndMarkerKeepsWhatWasFound) {
    const Bytes data = cat({{0xFF, 0xD8}, jfif(1, 150, 150)});
    EXPECT_EQ(read_ok(data).density, Density({150, 150}));
}

TEST(JpegMetadata, SegmentsItDoesNotKnowAreSkipped) {
    // The E0, E1 and E2 segments have markers that the reader uses but other names at the start of
    // their payloads, so the marker alone must not decide.
    const Bytes data =
        jpeg_of({segment(0xE0, text({"JFXX\0abcdefghijk", 16})), segment(0xE1, text("http://ns")),
                 segment(0xE2, text({"FPXR\0\0\0\0\0\0\0\0\0\0", 14})), segment(0xFE, text("note")),
                 segment(0xDB, Bytes(65, 1))});
    const JpegMetadata metadata = read_ok(data);
    EXPECT_FALSE(metadata.density);
    EXPECT_FALSE(metadata.embedded_icc_profile);
}

// ---- JFIF ---------------------------------------------------------------------------------------

TEST(JpegMetadata, JfifDensities) {
    // A density of zero leaves an earlier one in place, whereas the unknown unit 7 with usable
    // numbers clears it. The short payload has 5 + 6 = 11 bytes and breaks off inside the vertical
    // density; it is ignored without an error.
    struct Case {
        const char* name;
        Bytes data;
        Density expected;
    };
    // clang-format off
    const Case cases[] = {
        {"dots per inch", jpeg_of({jfif(1, 300, 300)}), Density({300, 300})},
        {"dots per centimetre", jpeg_of({jfif(2, 118, 118)}), Density({118 * 2.54, 118 * 2.54})},
        {"aspect ratio only", jpeg_of({jfif(0, 1, 1)}), std::nullopt},
        {"zero density", jpeg_of({jfif(1, 0, 300)}), std::nullopt},
        {"zero density changes nothing", jpeg_of({jfif(1, 72, 96), jfif(0, 0, 0)}), Density({72, 96})},
        {"other unit cancels an earlier one", jpeg_of({jfif(1, 72, 72), jfif(7, 1, 1)}), std::nullopt},
        {"later one wins", jpeg_of({jfif(1, 72, 72), jfif(1, 600, 300)}), Density({600, 300})},
        {"payload shorter than 12 bytes", jpeg_of({segment(0xE0, cat({text({"JFIF\0", 5}), {1, 2, 1, 1, 44, 1}}))}), std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(read_ok(c.data).density, c.expected) << c.name;
    // The table works out 118 × 2.54 itself, so this line pins the converted value as a plain
    // number.
    EXPECT_DOUBLE_EQ(read_ok(jpeg_of({jfif(2, 118, 118)})).density->first, 299.72);
}

// ---- EXIF ---------------------------------------------------------------------------------------

class ExifByteOrder : public testing::TestWithParam<ByteOrder> {
  protected:
    // Each call starts an empty builder, so entries of one block cannot slip into the next.
    Tiff tiff() const { return Tiff(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(BothOrders, ExifByteOrder,
                         testing::Values(ByteOrder::little_endian, ByteOrder::big_endian));

TEST_P(ExifByteOrder, Resolution) {
    // A usable EXIF density beats the JFIF one whichever segment comes first. Among several EXIF
    // segments the last decides, even when it has no usable density and so takes away the one
    // found before.
    struct Case {
        const char* name;
        Bytes data;
        Density expected;
    };
    // The vertical value is 600 / 2 = 300, so the result is right only if the denominator is
    // divided out.
    const Bytes inches =
        tiff().rational(282, 300, 1).rational(283, 600, 2).short_value(296, 2).block();
    // 300 dots per centimetre are 300 × 2.54 = 762 dots per inch.
    const Bytes centimetres =
        tiff().rational(282, 300, 1).rational(283, 300, 1).short_value(296, 3).block();
    const Bytes no_unit = tiff().rational(282, 240, 1).rational(283, 240, 1).block();
    // Unit 1 means that the numbers have no absolute unit, so they give no density and one from
    // JFIF may stand.
    const Bytes unit_none =
        tiff().rational(282, 300, 1).rational(283, 300, 1).short_value(296, 1).block();
    const Bytes only_x = tiff().rational(282, 300, 1).short_value(296, 2).block();
    // A zero in either part of a rational means no density, not a failure of the whole file.
    const Bytes zero_denominator = tiff().rational(282, 300, 0).rational(283, 300, 1).block();
    const Bytes zero_numerator = tiff().rational(282, 300, 1).rational(283, 0, 1).block();
    // With a count of 2 the unit entry is passed over and inches apply, so 300 is expected and not
    // 762.
    const Bytes unit_twice =
        tiff().rational(282, 300, 1).rational(283, 300, 1).short_value(296, 3, 2).block();
    // clang-format off
    const Case cases[] = {
        {"inches", jpeg_of({exif_segment(inches)}), Density({300, 300})},
        {"centimetres", jpeg_of({exif_segment(centimetres)}), Density({762, 762})},
        {"unit defaults to inches", jpeg_of({exif_segment(no_unit)}), Density({240, 240})},
        {"unit 1 leaves the JFIF density", jpeg_of({jfif(1, 72, 72), exif_segment(unit_none)}), Density({72, 72})},
        {"unit 1 without JFIF", jpeg_of({exif_segment(unit_none)}), std::nullopt},
        {"one axis only", jpeg_of({exif_segment(only_x)}), std::nullopt},
        {"zero denominator", jpeg_of({exif_segment(zero_denominator)}), std::nullopt},
        {"zero numerator", jpeg_of({exif_segment(zero_numerator)}), std::nullopt},
        {"unit with count 2 is ignored", jpeg_of({exif_segment(unit_twice)}), Density({300, 300})},
        {"usable EXIF wins over JFIF after it", jpeg_of({exif_segment(centimetres), jfif(1, 72, 72)}), Density({762, 762})},
        {"usable EXIF wins over JFIF before it", jpeg_of({jfif(1, 72, 72), exif_segment(centimetres)}), Density({762, 762})},
        {"last EXIF segment decides", jpeg_of({exif_segment(inches), exif_segment(unit_none)}), std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(read_ok(c.data).density, c.expected) << c.name;
}

TEST_P(ExifByteOrder, OrientationOneToEight) {
    for (unsigned orientation = 1; orientation <= 8; ++orientation) {
        const Bytes data = jpeg_of({exif_segment(tiff().short_value(274, orientation).block())});
        EXPECT_EQ(read_ok(data).orientation, orientation);
    }
}

// Reading the field as one 32-bit number would give 0xCDAB0006 in little-endian order and
// 0x0006ABCD in big-endian order instead of 6.
TEST_P(ExifByteOrder, OrientationIsTheFirstTwoBytesOfTheValueField) {
    // Junk in the unused half of the field must not leak into the value.
    const Bytes field = cat({tiff().u16(6), {0xAB, 0xCD}});
    const Bytes data = jpeg_of({exif_segment(tiff().entry(274, 3, 1, field).block())});
    EXPECT_EQ(read_ok(data).orientation, 6);
}

// Only a single 16-bit value counts as an orientation. Two values, or a 32-bit one of type 4, are
// passed over without an error and leave the default of 1.
TEST_P(ExifByteOrder, OrientationEntriesThatAreIgnored) {
    const Bytes count_two = tiff().short_value(274, 6, 2).block();
    const Bytes as_long = tiff().entry(274, 4, 1, tiff().u32(6)).block();
    EXPECT_EQ(read_ok(jpeg_of({exif_segment(count_two)})).orientation, 1);
    EXPECT_EQ(read_ok(jpeg_of({exif_segment(as_long)})).orientation, 1);
}

// The second segment has no orientation, so the result returns to 1 and does not keep the 6 of the
// first.
TEST_P(ExifByteOrder, EachSegmentStartsAfresh) {
    const Bytes rotated = tiff().short_value(274, 6).block();
    const Bytes plain = tiff().rational(282, 300, 1).rational(283, 300, 1).block();
    EXPECT_EQ(read_ok(jpeg_of({exif_segment(rotated), exif_segment(plain)})).orientation, 1);
}

TEST_P(ExifByteOrder, OrientationOutOfRange) {
    // The neighbours of the valid range 1 to 8 and the largest 16-bit number. Unlike an entry of
    // the wrong type or count, these make the whole read fail.
    for (unsigned orientation : {0u, 9u, 0xFFFFu}) {
        const Bytes data = jpeg_of({exif_segment(tiff().short_value(274, orientation).block())});
        EXPECT_EQ(read_error(data), "Invalid JPEG EXIF orientation.") << orientation;
    }
}

TEST(JpegMetadata, BothByteOrdersGiveTheSameResult) {
    auto file = [](ByteOrder order) {
        return jpeg_of({exif_segment(Tiff(order)
                                         .short_value(274, 8)
                                         .rational(282, 720, 3)
                                         .rational(283, 360, 3)
                                         .short_value(296, 2)
                                         .block())});
    };
    const JpegMetadata little = read_ok(file(ByteOrder::little_endian));
    const JpegMetadata big = read_ok(file(ByteOrder::big_endian));
    // 720 / 3 = 240 and 360 / 3 = 120; the axes differ so that swapping them would be noticed.
    EXPECT_EQ(little.density, Density({240, 120}));
    EXPECT_EQ(little.density, big.density);
    EXPECT_EQ(little.orientation, 8);
    EXPECT_EQ(big.orientation, 8);
}

TEST(ExifNumbers, ReadInsideTheBlockOnly) {
    const Bytes block{0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(*exif::u16_at(block, 2, ByteOrder::big_endian), 0x5678);
    EXPECT_EQ(*exif::u16_at(block, 2, ByteOrder::little_endian), 0x7856);
    EXPECT_EQ(*exif::u32_at(block, 0, ByteOrder::big_endian), 0x12345678u);
    EXPECT_EQ(*exif::u32_at(block, 0, ByteOrder::little_endian), 0x78563412u);
    // Indices near the top of the range catch an end computed by plain addition: last - 1 plus 2
    // wraps round to 0 and would seem to lie inside the block.
    constexpr std::size_t last = std::numeric_limits<std::size_t>::max();
    for (std::size_t index : {std::size_t{3}, std::size_t{4}, last, last - 1}) {
        const auto result = exif::u16_at(block, index, ByteOrder::big_endian);
        ASSERT_FALSE(result.ok()) << index;
        EXPECT_EQ(result.error(), "Truncated EXIF metadata.");
    }
    // Index 1 leaves three of the four bytes needed, and last - 3 is the index at which adding 4
    // wraps to 0.
    for (std::size_t index : {std::size_t{1}, last, last - 3}) {
        const auto result = exif::u32_at(block, index, ByteOrder::little_endian);
        ASSERT_FALSE(result.ok()) << index;
        EXPECT_EQ(result.error(), "Truncated EXIF metadata.");
    }
}

// ---- ICC ----------------------------------------------------------------------------------------

TEST(JpegMetadata, IccChunksAreJoinedBySequenceNumber) {
    // The tags cover 132 to 332 and 332 to 400, ending exactly with the profile. If chunks were
    // joined in file order instead of by number, the size and signature would not be in their
    // places and the profile would be refused.
    const Bytes profile = icc_profile(400, {{132, 200}, {332, 68}});
    struct Case {
        const char* name;
        Bytes data;
    };
    // clang-format off
    const Case cases[] = {
        {"one chunk", jpeg_of({icc_segment(1, 1, profile)})},
        {"in order", jpeg_of({icc_segment(1, 2, slice(profile, 0, 100)), icc_segment(2, 2, slice(profile, 100, 400))})},
        {"2 then 1", jpeg_of({icc_segment(2, 2, slice(profile, 100, 400)), icc_segment(1, 2, slice(profile, 0, 100))})},
        {"with other segments between", jpeg_of({icc_segment(3, 3, slice(profile, 300, 400)), jfif(1, 72, 72), icc_segment(1, 3, slice(profile, 0, 150)), icc_segment(2, 3, slice(profile, 150, 300))})},
        {"an empty chunk", jpeg_of({icc_segment(1, 2, profile), icc_segment(2, 2, {})})},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_TRUE(read_ok(c.data).embedded_icc_profile) << c.name;
}

// ---- every failure text -------------------------------------------------------------------------

TEST(JpegMetadata, FailureTexts) {
    const Bytes valid_profile = icc_profile(300);
    Bytes no_signature = valid_profile;
    no_signature[36] = 'x';
    // The last row of the table adds an orientation to this builder, so good_tiff has to be taken
    // while it is still empty.
    Tiff le(ByteOrder::little_endian);
    // A header and a directory without entries, 14 bytes in all; the variants below each spoil one
    // part of it.
    const Bytes good_tiff = le.block();
    Bytes bad_magic = good_tiff;
    bad_magic[2] = 43;
    Bytes far_directory = good_tiff;
    // The directory offset becomes 0xF0 = 240, far behind the end of the 14 bytes.
    far_directory[4] = 0xF0;
    Bytes big_count = good_tiff;
    big_count[8] = 0x01;  // 4097 entries
    big_count[9] = 0x10;
    Bytes overlong_directory = good_tiff;
    overlong_directory[8] = 2;  // two entries claimed, none there
    // The value field is used as an offset for a rational, and 0x1000 = 4096 lies outside this
    // 26-byte block.
    const Bytes rational_past_end =
        Tiff(ByteOrder::big_endian).entry(282, 5, 1, be32(0x1000)).block();
    // Here there is room for all 4097 entries, so only a limit on their number can refuse the
    // block. The short big_count would also fail for lack of space.
    Bytes huge_directory(8 + 2 + 12 * 4097 + 4, 0);
    std::copy(good_tiff.begin(), good_tiff.begin() + 8, huge_directory.begin());
    huge_directory[8] = 0x01;
    huge_directory[9] = 0x10;

    // Some rows sit one step past a limit: a tag from 200 with 101 bytes ends at 301 in a profile
    // of 300, and offset 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and look valid. The last row
    // has two faults, an incomplete profile and a bad orientation. The orientation is reported,
    // because the joined profile is judged only after the walk through the segments.
    struct Case {
        const char* name;
        Bytes data;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"empty", {}, "Invalid JPEG signature."},
        {"one byte", {0xFF}, "Invalid JPEG signature."},
        {"PNG", {0x89, 'P', 'N', 'G'}, "Invalid JPEG signature."},
        {"only fill bytes", {0xFF, 0xD8, 0xFF, 0xFF}, "Truncated JPEG header."},
        {"no marker", {0xFF, 0xD8, 0x00, 0xFF}, "Invalid JPEG header marker."},
        {"no marker after a segment", cat({{0xFF, 0xD8}, jfif(1, 1, 1), {0x12}}), "Invalid JPEG header marker."},
        {"no length", {0xFF, 0xD8, 0xFF, 0xE0}, "Truncated JPEG segment."},
        {"half a length", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, "Truncated JPEG segment."},
        {"length 1", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01}, "Invalid JPEG segment length."},
        {"length 0", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x00}, "Invalid JPEG segment length."},
        {"past the data", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, "Truncated JPEG metadata."},
        {"byte-order mark", jpeg_of({exif_segment(text({"IM*\0\x08\0\0\0", 8}))}), "Invalid JPEG EXIF metadata."},
        {"empty TIFF block", jpeg_of({exif_segment({})}), "Invalid JPEG EXIF metadata."},
        {"TIFF of 3 bytes", jpeg_of({exif_segment(text("II*"))}), "Truncated EXIF metadata."},
        {"magic", jpeg_of({exif_segment(bad_magic)}), "Invalid JPEG EXIF metadata."},
        {"TIFF of 6 bytes", jpeg_of({exif_segment(slice(good_tiff, 0, 6))}), "Truncated EXIF metadata."},
        {"directory outside", jpeg_of({exif_segment(far_directory)}), "Truncated EXIF metadata."},
        {"4097 entries in a short block", jpeg_of({exif_segment(big_count)}), "Invalid JPEG EXIF metadata."},
        {"4097 entries", jpeg_of({exif_segment(huge_directory)}), "Invalid JPEG EXIF metadata."},
        {"directory past the block", jpeg_of({exif_segment(overlong_directory)}), "Invalid JPEG EXIF metadata."},
        {"rational past the block", jpeg_of({exif_segment(rational_past_end)}), "Truncated EXIF metadata."},
        {"ICC payload of 13 bytes", jpeg_of({segment(0xE2, text({"ICC_PROFILE\0\1", 13}))}), "Invalid JPEG ICC segments."},
        {"ICC sequence 0", jpeg_of({icc_segment(0, 1, valid_profile)}), "Invalid JPEG ICC segments."},
        {"ICC sequence above total", jpeg_of({icc_segment(3, 2, valid_profile)}), "Invalid JPEG ICC segments."},
        {"ICC total 0", jpeg_of({icc_segment(1, 0, valid_profile)}), "Invalid JPEG ICC segments."},
        {"ICC totals differ", jpeg_of({icc_segment(1, 2, valid_profile), icc_segment(2, 3, {})}), "Invalid JPEG ICC segments."},
        {"ICC chunk twice", jpeg_of({icc_segment(1, 2, valid_profile), icc_segment(1, 2, valid_profile)}), "Invalid JPEG ICC segments."},
        {"ICC 1 of 2", jpeg_of({icc_segment(1, 2, valid_profile)}), "Incomplete JPEG ICC profile."},
        {"ICC 1 of 2, data ending early", cat({{0xFF, 0xD8}, icc_segment(1, 2, valid_profile)}), "Incomplete JPEG ICC profile."},
        {"ICC size field one byte off", jpeg_of({icc_segment(1, 1, cat({valid_profile, {0}}))}), "Invalid embedded JPEG ICC profile."},
        {"ICC shorter than its header", jpeg_of({icc_segment(1, 1, icc_profile(131))}), "Invalid embedded JPEG ICC profile."},
        {"ICC without acsp", jpeg_of({icc_segment(1, 1, no_signature)}), "Invalid embedded JPEG ICC profile."},
        {"ICC 4097 tags", jpeg_of({icc_segment(1, 1, icc_profile(132 + 12 * 4097, std::vector<std::pair<std::uint32_t, std::uint32_t>>(4097, {0, 1})))}), "Invalid JPEG ICC tag table."},
        {"ICC tag table past the end", jpeg_of({icc_segment(1, 1, icc_profile(150, {{0, 1}, {0, 1}}))}), "Invalid JPEG ICC tag table."},
        {"ICC tag past the end", jpeg_of({icc_segment(1, 1, icc_profile(300, {{132, 100}, {200, 101}}))}), "Truncated JPEG ICC tag."},
        {"ICC tag offset overflow", jpeg_of({icc_segment(1, 1, icc_profile(300, {{0xFFFFFFFF, 2}}))}), "Truncated JPEG ICC tag."},
        {"walk failure before the ICC check", jpeg_of({icc_segment(1, 2, valid_profile), exif_segment(le.short_value(274, 0).block())}), "Invalid JPEG EXIF orientation."},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(read_error(c.data), c.text) << c.name;
}

TEST(JpegMetadata, ExactlyFullTagTableIsAccepted) {
    // The header and two entries fill the 156 bytes completely. A tag may span the whole profile,
    // and an empty one may start exactly at its end.
    EXPECT_TRUE(read_ok(jpeg_of({icc_segment(1, 1, icc_profile(132 + 24, {{0, 156}, {156, 0}}))}))
                    .embedded_icc_profile);
    // 4096 tags are still accepted, one fewer than the count refused above.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> tags(4096, {0, 1});
    EXPECT_TRUE(read_ok(jpeg_of({icc_segment(1, 1, icc_profile(132 + 12 * 4096, tags))}))
                    .embedded_icc_profile);
}

// ---- real files ---------------------------------------------------------------------------------

// A small real JPEG from libjpeg with a JFIF header of 72 dots per inch.
Bytes encode_jpeg() {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the compressor is created, since that call can
    // already report errors.
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    // Starting with a null buffer makes libjpeg allocate the memory itself, and it then belongs to
    // this function, which frees it at the end.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = 8;
    compressor.image_height = 4;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set before and also reset the density, so they must
    // come between the two.
    jpeg_set_defaults(&compressor);
    compressor.density_unit = 1;
    compressor.X_density = 72;
    compressor.Y_density = 72;
    jpeg_start_compress(&compressor, TRUE);
    // One row of eight pixels with three components each, written again for all four lines.
    std::vector<unsigned char> row(8 * 3, 200);
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    // The buffer may move while it grows, and its final address and size are known only after
    // compression has finished, so the copy is made here.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&compressor);
    std::free(buffer);
    return out;
}

// Starts the program directly, without a shell, so paths need no quoting. The result is its exit
// status, 127 if it could not be started, or -1 if it did not exit normally.
int run(std::vector<std::string> argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        // This happens in the child alone, so the test's own output stays as it is and error
        // messages still appear.
        std::freopen("/dev/null", "w", stdout);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // another program opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(JpegMetadataRealFiles, LibjpegOutputCarriesItsJfifDensity) {
    const JpegMetadata metadata = read_ok(encode_jpeg());
    EXPECT_EQ(metadata.density, Density({72, 72}));
    EXPECT_EQ(metadata.orientation, 1);
    EXPECT_FALSE(metadata.embedded_icc_profile);
}

TEST(JpegMetadataRealFiles, ExiftoolWrittenExifAndMultiChunkProfile) {
    // A profile larger than one segment, so the tool splits it into several chunks.
    const std::filesystem::path profile = "/usr/share/color/icc/ITULab.icc";
    ASSERT_TRUE(std::filesystem::exists(profile)) << "icc-profiles-free is not installed";
    // A segment can hold 65535 - 2 - 14 = 65519 bytes of the profile, so a file of more than three
    // times that needs at least four chunks.
    ASSERT_GT(std::filesystem::file_size(profile), 3u * 65519);
    TempFolder folder;
    for (const char* order : {"II", "MM"}) {
        const std::filesystem::path file = folder.path() / (std::string("photo-") + order + ".jpg");
        write_file(file, encode_jpeg());
        ASSERT_EQ(
            run({"exiftool", "-q", "-overwrite_original", std::string("-ExifByteOrder=") + order,
                 "-IFD0:Orientation#=6", "-IFD0:XResolution=300", "-IFD0:YResolution=150",
                 "-IFD0:ResolutionUnit=cm", "-ICC_Profile<=" + profile.string(), file.string()}),
            0);
        const JpegMetadata metadata = read_ok(testing_support::read_bytes(file));
        EXPECT_EQ(metadata.orientation, 6) << order;
        ASSERT_TRUE(metadata.density) << order;
        // 300 and 150 dots per centimetre become 762 and 381 dots per inch, in place of the 72
        // that libjpeg wrote into the JFIF header.
        EXPECT_DOUBLE_EQ(metadata.density->first, 762) << order;
        EXPECT_DOUBLE_EQ(metadata.density->second, 381) << order;
        EXPECT_TRUE(metadata.embedded_icc_profile) << order;
    }
}

TEST(JpegMetadataRealFiles, CutProfileIsRefused) {
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "photo.jpg";
    write_file(file, encode_jpeg());
    ASSERT_EQ(run({"exiftool", "-q", "-overwrite_original",
                   "-ICC_Profile<=/usr/share/color/icc/ITULab.icc", file.string()}),
              0);
    Bytes data = testing_support::read_bytes(file);
    // Drop the second ICC segment.
    std::size_t seen = 0;
    // Starts behind the two-byte start marker and goes from segment to segment. The length
    // includes its own two bytes but not the marker, so the next segment lies 2 + length further
    // on.
    for (std::size_t i = 2; i + 4 < data.size();) {
        // After the start of the scan comes image data, which cannot be stepped through by
        // lengths.
        if (data[i + 1] == 0xDA)
            break;
        const std::size_t length = std::size_t(data[i + 2]) << 8 | data[i + 3];
        // The counter goes up only for E2 segments, because the right side is evaluated only when
        // the left side holds.
        if (data[i + 1] == 0xE2 && ++seen == 2) {
            data.erase(data.begin() + i, data.begin() + i + 2 + length);
            break;
        }
        i += 2 + length;
    }
    // Makes sure that a segment was really removed before the result is judged.
    ASSERT_EQ(seen, 2u);
    // The chunks that remain still state the original total, which is how the reader notices the
    // gap.
    EXPECT_EQ(read_error(data), "Incomplete JPEG ICC profile.");
}

}  // namespace
