/*
 * Decides whether bytes form a PNG of the narrow kind accepted as a preview. Size and signature
 * are tested first, then a walk over the chunks checks CRCs, the header and the ending. The
 * callback stops the walk by returning false, and only a proper IEND sets the result to true, so a
 * walk that ends early for another reason counts as a failure.
 */
#include "native/records/validate_thumbnail_png.hpp"

#include <zlib.h>

#include <algorithm>

#include "platform/chunked_png.hpp"

namespace native {
namespace {

using Bytes = std::span<const std::uint8_t>;
using platform::png_signature;

constexpr std::size_t min_png_bytes = 9;
constexpr std::size_t ihdr_length = 13;

constexpr std::uint8_t bit_depth_8 = 8;
constexpr std::uint8_t colour_rgb = 2;
constexpr std::uint8_t colour_rgba = 6;

// CRC-32 over the chunk type and its data, as the PNG format defines it.
bool crc_matches(const platform::PngChunk& chunk) {
    // Type and data lie next to each other in the PNG buffer, so one span starting at the type
    // covers both.
    const Bytes type_and_data(chunk.type.data(), chunk.type.size() + chunk.data.size());
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), type_and_data.data(),
                              static_cast<uInt>(type_and_data.size()));
    return crc == chunk.crc;
}

bool valid_header(Bytes data) {
    if (data.size() != ihdr_length)
        return false;
    // The length test above guarantees the bytes for both reads and for the indexes up to 12. An
    // edge of 1200 passes; 0 and 1201 do not.
    const std::uint32_t width = platform::read_be32(data, 0).value();
    const std::uint32_t height = platform::read_be32(data, 4).value();
    const auto edge_ok = [](std::uint32_t edge) {
        return edge >= 1 && edge <= max_thumbnail_png_edge;
    };
    return edge_ok(width) && edge_ok(height) && data[8] == bit_depth_8 &&
           (data[9] == colour_rgb || data[9] == colour_rgba) && data[10] == 0 && data[11] == 0 &&
           data[12] == 0;
}

bool well_formed(Bytes png) {
    // The size test must stay first: std::equal reads as many bytes as the signature has, whatever
    // the length of `png`.
    if (png.size() < min_png_bytes || png.size() > max_thumbnail_png_bytes ||
        !std::equal(png_signature.begin(), png_signature.end(), png.begin())) {
        return false;
    }
    bool image_data = false;
    bool ended = false;
    platform::walk_png_chunks(png, [&](const platform::PngChunk& chunk) {
        // The inequality refuses two cases at once: a first chunk that is not IHDR and an IHDR
        // that comes later.
        if (!crc_matches(chunk) || chunk.is("IHDR") != chunk.first)
            return false;
        if (chunk.first && !valid_header(chunk.data))
            return false;
        if (chunk.is("IDAT") && !chunk.data.empty())
            image_data = true;
        if (chunk.is("IEND")) {
            // IEND must be empty, follow at least one non-empty IDAT and finish exactly at the end
            // of the buffer, so trailing bytes are refused.
            ended = chunk.data.empty() && image_data && chunk.end == png.size();
            return false;
        }
        return true;
    });
    return ended;
}

}  // namespace

Status validate_thumbnail_png(std::span<const std::uint8_t> png) {
    if (!well_formed(png))
        return fail("The native artwork preview was not a valid PNG image.");
    return {};
}

}  // namespace native
