#include "platform/cups_deflate_runs.hpp"

#include <algorithm>
#include <cstddef>

namespace platform {
namespace {

// Bits go out least significant first; Huffman codes most significant bit first.
class BitWriter {
  public:
    explicit BitWriter(std::string& out) : out_(out) {}

    void bits(std::uint32_t value, int count) {
        buffer_ |= std::uint64_t{value} << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_ += static_cast<char>(buffer_ & 0xFF);
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }

    void code(std::uint32_t code, int length) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        bits(reversed, length);
    }

    void to_byte_boundary() {
        if (filled_ > 0)
            bits(0, 8 - filled_);
    }

  private:
    std::string& out_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// Symbols of the fixed literal/length code.
void symbol(BitWriter& writer, unsigned value) {
    if (value < 144)
        writer.code(0x30 + value, 8);
    else if (value < 256)
        writer.code(0x190 + value - 144, 9);
    else if (value < 280)
        writer.code(value - 256, 7);
    else
        writer.code(0xC0 + value - 280, 8);
}

constexpr std::array<unsigned, 29> length_base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned longest_match = 258;
constexpr unsigned end_of_block = 256;
constexpr unsigned colour_distance_code = 2;  // a distance of 3 bytes, no extra bits

// A copy of `length` (3 … 258) bytes from three bytes back.
void colour_copy(BitWriter& writer, unsigned length) {
    std::size_t index = length_base.size() - 1;
    while (length_base[index] > length)
        --index;
    symbol(writer, 257 + static_cast<unsigned>(index));
    if (length_extra[index] > 0)
        writer.bits(length - length_base[index], length_extra[index]);
    writer.code(colour_distance_code, 5);
}

}  // namespace

void append_colour_rows(std::string& out, std::uint8_t row_start,
                        const std::array<std::uint8_t, 3>& colour, std::uint64_t pixels,
                        std::uint64_t rows) {
    BitWriter writer(out);
    writer.bits(0b010, 3);  // not final, fixed codes
    for (std::uint64_t row = 0; row < rows; ++row) {
        symbol(writer, row_start);
        for (std::uint8_t value : colour)
            symbol(writer, value);
        std::uint64_t left = pixels * 3 - 3;
        while (left > 0) {
            // A copy is at least three bytes: the last full-length copy leaves no less than that.
            const auto length = static_cast<unsigned>(
                left > longest_match ? (left - longest_match < 3 ? left - 3 : longest_match)
                                     : left);
            colour_copy(writer, length);
            left -= length;
        }
    }
    symbol(writer, end_of_block);
    writer.bits(0b000, 3);  // an empty stored block, not final
    writer.to_byte_boundary();
    out.append("\x00\x00\xFF\xFF", 4);
}

void append_stored(std::string& out, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t largest_block = 0xFFFF;
    for (std::size_t at = 0; at < bytes.size(); at += largest_block) {
        const std::size_t size = std::min(largest_block, bytes.size() - at);
        const auto length = static_cast<std::uint16_t>(size);
        const auto complement = static_cast<std::uint16_t>(~length);
        // Not final, stored: the header's three bits and the padding to the byte make one zero.
        const char header[] = {0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8),
                               static_cast<char>(complement & 0xFF),
                               static_cast<char>(complement >> 8)};
        out.append(header, sizeof header);
        out.append(reinterpret_cast<const char*>(bytes.data() + at), size);
    }
}

}  // namespace platform
