#pragma once
// The chunks of PNG bytes, walked without decoding: length, four-letter type, data and CRC.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/big_endian.hpp"

namespace platform {

inline constexpr std::array<std::uint8_t, 8> png_signature{0x89, 0x50, 0x4E, 0x47,
                                                           0x0D, 0x0A, 0x1A, 0x0A};

struct PngChunk {
    std::span<const std::uint8_t> type;  // four bytes
    std::span<const std::uint8_t> data;
    std::uint32_t crc = 0;  // as stored, not verified
    std::size_t end = 0;    // offset just past the chunk
    bool first = false;     // the chunk right after the signature

    bool is(std::string_view name) const {
        return std::equal(type.begin(), type.end(), name.begin(), name.end(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    }
};

// Calls `visit` with each whole chunk after the eight signature bytes (which are not checked), in
// order, until `visit` answers false or the next chunk would run past the bytes.
template <class Visit>
void walk_png_chunks(std::span<const std::uint8_t> png, Visit visit) {
    constexpr std::size_t overhead = 12;  // length, type and CRC
    std::size_t offset = png_signature.size();
    while (png.size() >= offset && png.size() - offset >= overhead) {
        const std::uint32_t length = read_be32(png, offset).value();
        if (length > png.size() - offset - overhead)
            return;
        PngChunk chunk;
        chunk.type = png.subspan(offset + 4, 4);
        chunk.data = png.subspan(offset + 8, length);
        chunk.crc = read_be32(png, offset + 8 + length).value();
        chunk.end = offset + overhead + length;
        chunk.first = offset == png_signature.size();
        if (!visit(chunk))
            return;
        offset = chunk.end;
    }
}

}  // namespace platform
