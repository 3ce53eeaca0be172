/*
 * Accepts only a non-interlaced PNG with 8-bit RGB or RGBA pixels and both edges within the limit.
 * well_formed walks the chunks from the signature to the last byte, checking each length and CRC
 * and the order of the chunks, and passes the first one's data to valid_header. Pixel data is not
 * decompressed. Every refusal gives the caller the same message.
 */
#include "native/validate_thumbnail_png.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace native {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// One more than the signature's length, so the signature can be compared without reading past the
// end.
constexpr std::size_t min_png_bytes = 9;
constexpr std::size_t chunk_overhead = 12;  // length, type and CRC
constexpr std::size_t ihdr_length = 13;

constexpr std::uint8_t bit_depth_8 = 8;
constexpr std::uint8_t colour_rgb = 2;
constexpr std::uint8_t colour_rgba = 6;

// Does no bounds check: the caller must have four bytes from index on. The bytes 00 00 01 00 give
// 256.
std::uint32_t be32(Bytes bytes, std::size_t index) {
    return std::uint32_t{bytes[index]} << 24 | std::uint32_t{bytes[index + 1]} << 16 |
           std::uint32_t{bytes[index + 2]} << 8 | std::uint32_t{bytes[index + 3]};
}

bool is_type(Bytes type, std::string_view name) {
    return std::equal(type.begin(), type.end(), name.begin(), name.end(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// CRC-32 over the chunk type and its data, as the PNG format defines it.
bool crc_matches(Bytes type_and_data, std::uint32_t expected) {
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), type_and_data.data(),
                              static_cast<uInt>(type_and_data.size()));
    return crc == expected;
}

bool valid_header(Bytes data) {
    // Has to come first, as the reads below use fixed positions up to 12.
    if (data.size() != ihdr_length)
        return false;
    const std::uint32_t width = be32(data, 0);
    const std::uint32_t height = be32(data, 4);
    const auto edge_ok = [](std::uint32_t edge) {
        return edge >= 1 && edge <= max_thumbnail_png_edge;
    };
    return edge_ok(width) && edge_ok(height) && data[8] == bit_depth_8 &&
           (data[9] == colour_rgb || data[9] == colour_rgba) && data[10] == 0 && data[11] == 0 &&
           data[12] == 0;
}

bool well_formed(Bytes png) {
    if (png.size() < min_png_bytes || png.size() > max_thumbnail_png_bytes ||
        !std::equal(png_signature.begin(), png_signature.end(), png.begin())) {
        return false;
    }
    bool image_data = false;
    std::size_t offset = png_signature.size();
    while (png.size() - offset >= chunk_overhead) {
        const std::uint32_t length = be32(png, offset);
        // Compared by subtraction, so a huge length cannot overflow a sum. With 100 bytes and
        // offset 33, the longest data allowed is 100 - 33 - 12 = 55.
        if (length > png.size() - offset - chunk_overhead)
            return false;
        const Bytes type = png.subspan(offset + 4, 4);
        const Bytes data = png.subspan(offset + 8, length);
        if (!crc_matches(png.subspan(offset + 4, 4 + length), be32(png, offset + 8 + length))) {
            return false;
        }
        const bool first = offset == png_signature.size();
        offset += chunk_overhead + length;
        // One comparison keeps two rules: the first chunk must be IHDR, and no later chunk may be.
        if (is_type(type, "IHDR") != first)
            return false;
        if (first && !valid_header(data))
            return false;
        if (is_type(type, "IDAT") && length != 0)
            image_data = true;
        // Offset is already past this chunk, so bytes after IEND fail the last test.
        if (is_type(type, "IEND"))
            return length == 0 && image_data && offset == png.size();
    }
    return false;
}

}  // namespace

Status validate_thumbnail_png(std::span<const std::uint8_t> png) {
    if (!well_formed(png))
        return fail("The native artwork preview was not a valid PNG image.");
    return {};
}

}  // namespace native
