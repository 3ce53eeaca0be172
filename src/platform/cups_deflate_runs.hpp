#pragma once
// Deflate blocks written directly for a run of one repeated three-byte colour: what zlib would
// find by matching, without its byte-by-byte search. Each block is followed by an empty stored
// block, so it ends on a byte boundary and joins other deflate data on either side.
#include <array>
#include <cstdint>
#include <string>

namespace platform {

// Appends blocks that inflate to `bytes` bytes of colour[0], colour[1], colour[2], … (`bytes` a
// multiple of three, at least three). The blocks are not final.
void append_colour_run(std::string& out, const std::array<std::uint8_t, 3>& colour,
                       std::uint64_t bytes);

// The final, empty block that ends a deflate stream.
inline constexpr std::array<std::uint8_t, 2> final_empty_block = {0x03, 0x00};

}  // namespace platform
