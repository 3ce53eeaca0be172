/*
 * Assembles PNG files chunk by chunk and checks which of them native::validate_thumbnail_png
 * accepts. The builders stack up: one frames a chunk with length and CRC, one fills the header,
 * one puts the signature in front, and the smallest accepted file serves as the base that cases
 * alter. All results pass through one helper that also compares the refusal text. The image data
 * used here is not a complete zlib stream, so acceptance rests on the structure and not on decoded
 * pixels. Files encoded by libpng close the set, as a check that does not depend on these
 * builders.
 */
#include "native/records/validate_thumbnail_png.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, as PNG stores its integers: 1200 is 0x4B0 and becomes 00 00 04 B0.
Bytes be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// The CRC covers type and data but not the length, so those two are joined in body first. An empty
// chunk still takes 12 bytes: length, type and CRC.
Bytes chunk(const std::string& type, const Bytes& data) {
    Bytes body(type.begin(), type.end());
    append(body, data);
    Bytes out = be32(data.size());
    append(out, body);
    append(out, be32(::crc32(0, body.data(), body.size())));
    return out;
}

// The defaults describe an accepted header, so a case names only the field it changes. Designated
// initialisers have to follow the order of declaration.
struct Header {
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    std::uint8_t depth = 8;
    std::uint8_t colour = 6;
    std::uint8_t compression = 0;
    std::uint8_t filter = 0;
    std::uint8_t interlace = 0;
};

// Two 4-byte sizes and five single bytes make 13 bytes of data, and 25 for the whole chunk.
Bytes ihdr(const Header& h) {
    Bytes data = be32(h.width);
    append(data, be32(h.height));
    append(data, {h.depth, h.colour, h.compression, h.filter, h.interlace});
    return chunk("IHDR", data);
}

const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Adds nothing but the signature and checks nothing, so cases can omit, repeat or reorder chunks.
Bytes png_of(std::initializer_list<Bytes> chunks) {
    Bytes out = signature;
    for (const Bytes& c : chunks)
        append(out, c);
    return out;
}

const Bytes idat = chunk("IDAT", {0x78, 0x9C, 0x01});
const Bytes iend = chunk("IEND", {});

// With the defaults this is 8 + 25 + 15 + 12 = 60 bytes; the offsets used for damaging copies rely
// on that layout.
Bytes valid(const Header& header = {}) {
    return png_of({ihdr(header), idat, iend});
}

// The text is checked without stopping the test, so a wrong message and a wrong verdict are both
// reported.
bool accepted(const Bytes& png) {
    const Status status = native::validate_thumbnail_png(png);
    if (!status.ok()) {
        EXPECT_EQ(status.error(), "The native artwork preview was not a valid PNG image.");
    }
    return status.ok();
}

// A file of exactly `size` bytes whose padding sits in an ancillary chunk.
Bytes sized(std::size_t size) {
    // The 12 is the padding chunk's own frame. For 8 MiB that leaves 8,388,608 - 72 = 8,388,536
    // bytes of padding. A size below 72 would wrap around, since the subtraction is unsigned.
    const std::size_t fixed = valid().size() + 12;
    return png_of({ihdr({}), chunk("zzZz", Bytes(size - fixed, 7)), idat, iend});
}

// The row with split data also shows that an empty IDAT is allowed beside filled ones, and that
// another chunk may stand between them.
TEST(ValidateThumbnailPng, Accepted) {
    struct Case {
        const char* name;
        Bytes png;
    };
    // clang-format off
    const Case cases[] = {
        {"RGBA", valid()},
        {"RGB", valid({.colour = 2})},
        {"1200 x 1200 RGBA", valid({.width = 1200, .height = 1200})},
        {"1 x 1", valid({.width = 1, .height = 1})},
        {"ancillary chunks and split image data", png_of({ihdr({}), chunk("pHYs", {0, 0, 14, 196, 0, 0, 14, 196, 1}), chunk("IDAT", {}), idat, chunk("tEXt", {'a', 0, 'b'}), idat, iend})},
        {"exactly 8 MiB", sized(8 << 20)},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_TRUE(accepted(c.png)) << c.name;
}

TEST(ValidateThumbnailPng, Refused) {
    Bytes bad_crc = valid();
    // 8 bytes of signature, 8 of length and type and 13 of data put the first CRC byte at index
    // 29.
    bad_crc[8 + 8 + 13] ^= 1;  // the IHDR CRC
    Bytes bad_idat_crc = valid();
    // IDAT starts at 33 and its data at 41, so index 42 is the second data byte. It turns from 9C
    // into 8C while the stored CRC stays the same.
    bad_idat_crc[8 + 25 + 9] ^= 0x10;  // a byte of IDAT data
    Bytes bad_signature = valid();
    bad_signature[1] = 'Q';
    Bytes trailing = valid();
    trailing.push_back(0);
    Bytes iend_with_data = png_of({ihdr({}), idat, chunk("IEND", {0})});
    Bytes huge_length = png_of({ihdr({}), idat});
    // Written by hand because chunk always stores the true length. Adding the 12 bytes of framing
    // to FFFFFFFF in 32 bits would wrap to 11 and seem to fit.
    append(huge_length, {0xFF, 0xFF, 0xFF, 0xFF, 'I', 'E', 'N', 'D', 0, 0, 0, 0});
    Bytes short_ihdr = png_of({chunk("IHDR", Bytes(12, 1)), idat, iend});
    Bytes long_ihdr = png_of({chunk("IHDR", Bytes(14, 1)), idat, iend});
    Bytes cut = valid();
    // Takes the last byte of the IEND chunk's CRC.
    cut.resize(cut.size() - 1);

    struct Case {
        const char* name;
        Bytes png;
    };
    // The limits are probed one step outside: 0 and 1201 for each side, and one byte above 8 MiB.
    // An IDAT chunk that is empty counts no more than a missing one.
    const Case cases[] = {
        {"empty", {}},
        {"signature only", signature},
        {"signature and one byte", png_of({{0}})},
        {"another signature", bad_signature},
        {"1201 wide", valid({.width = 1201})},
        {"1201 high", valid({.height = 1201})},
        {"0 wide", valid({.width = 0})},
        {"0 high", valid({.height = 0})},
        {"palette", valid({.colour = 3})},
        {"grey", valid({.colour = 0})},
        {"grey with alpha", valid({.colour = 4})},
        {"16-bit", valid({.depth = 16})},
        {"interlaced", valid({.interlace = 1})},
        {"compression method 1", valid({.compression = 1})},
        {"filter method 1", valid({.filter = 1})},
        {"IHDR of 12 bytes", short_ihdr},
        {"IHDR of 14 bytes", long_ihdr},
        {"corrupted IHDR CRC", bad_crc},
        {"corrupted IDAT data", bad_idat_crc},
        {"chunk before IHDR", png_of({chunk("tEXt", {'a', 0}), ihdr({}), idat, iend})},
        {"IHDR twice", png_of({ihdr({}), ihdr({}), idat, iend})},
        {"no IHDR", png_of({idat, iend})},
        {"only empty IDAT", png_of({ihdr({}), chunk("IDAT", {}), iend})},
        {"no IDAT", png_of({ihdr({}), iend})},
        {"chunk after IEND", png_of({ihdr({}), idat, iend, chunk("tEXt", {'a', 0})})},
        {"byte after IEND", trailing},
        {"IEND with data", iend_with_data},
        {"no IEND", png_of({ihdr({}), idat})},
        {"cut inside IEND", cut},
        {"length past the end", huge_length},
        {"8 MiB and one byte", sized((8 << 20) + 1)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(accepted(c.png)) << c.name;
}

Bytes encode_with_libpng(std::uint32_t width, std::uint32_t height, int colour_type) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Sends libpng's output to the end of out instead of to a FILE, so out must live until writing
    // has finished.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Makes libpng write an ancillary chunk before the image data, which the validator has to pass
    // over.
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // One byte per channel at 8 bits. Any colour type other than RGB and RGBA counts as one
    // channel, which fits the grey case.
    const int channels = colour_type == PNG_COLOR_TYPE_RGBA  ? 4
                         : colour_type == PNG_COLOR_TYPE_RGB ? 3
                                                             : 1;
    std::vector<png_byte> row(width * channels, 128);
    // The same row is written each time; libpng needs exactly height of them before the end.
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ValidateThumbnailPng, FilesWrittenByLibpng) {
    EXPECT_TRUE(accepted(encode_with_libpng(1200, 848, PNG_COLOR_TYPE_RGB)));
    EXPECT_TRUE(accepted(encode_with_libpng(3, 5, PNG_COLOR_TYPE_RGBA)));
    // Well-formed files, yet refused: the first for its colour type, the second for being one
    // pixel too wide.
    EXPECT_FALSE(accepted(encode_with_libpng(3, 5, PNG_COLOR_TYPE_GRAY)));
    EXPECT_FALSE(accepted(encode_with_libpng(1201, 2, PNG_COLOR_TYPE_RGB)));
}

}  // namespace
