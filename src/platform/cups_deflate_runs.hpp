#pragma once
// Deflate blocks written directly, each ending on a byte boundary so that it joins other deflate
// data on either side: a run of one repeated three-byte colour, which zlib would find by matching
// only after its byte-by-byte search, and bytes stored as they are, which zlib would only copy.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Appends blocks that inflate to `bytes` bytes of colour[0], colour[1], colour[2], … (`bytes` a
// multiple of three, at least three). The blocks are not final.
void append_colour_run(std::string& out, const std::array<std::uint8_t, 3>& colour,
                       std::uint64_t bytes);

// Appends stored blocks that inflate to `bytes`; not final.
void append_stored(std::string& out, std::span<const std::uint8_t> bytes);

// The final, empty block that ends a deflate stream.
inline constexpr std::array<std::uint8_t, 2> final_empty_block = {0x03, 0x00};

}  // namespace platform
