#pragma once
// Deflate blocks written directly, each ending on a byte boundary so that it joins other deflate
// data on either side: rows of one repeated three-byte colour, which zlib would find by matching
// only after its byte-by-byte search, and bytes stored as they are, which zlib would only copy.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Appends blocks that inflate to `rows` rows, each the byte `row_start` followed by `pixels`
// (at least one) times colour[0], colour[1], colour[2]: the rows of a picture whose rows each
// begin with the number of their row filter. The blocks are not final.
void append_colour_rows(std::string& out, std::uint8_t row_start,
                        const std::array<std::uint8_t, 3>& colour, std::uint64_t pixels,
                        std::uint64_t rows);

// Appends stored blocks that inflate to `bytes`; not final.
void append_stored(std::string& out, std::span<const std::uint8_t> bytes);

// The final, empty block that ends a deflate stream.
inline constexpr std::array<std::uint8_t, 2> final_empty_block = {0x03, 0x00};

}  // namespace platform
