/*
 * Converts between bytes and padded Base64 text. Encoding packs three bytes into a 24-bit group
 * and cuts it into four 6-bit indexes; one or two bytes left over make a shorter group filled up
 * with padding. Decoding checks the length, then the placing of the padding, and only then looks
 * up symbols in a table built at compile time, so the symbol loop never meets a trailing "=". The
 * first check that fails ends the decoding with an error and no partial result.
 */
#include "platform/crypto_base64.hpp"

#include <array>

namespace platform {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char padding = '=';
// Symbol values run from 0 to 63, so this marker cannot be mistaken for one.
constexpr std::uint8_t not_a_symbol = 0xFF;

constexpr std::array<std::uint8_t, 256> symbol_values() {
    std::array<std::uint8_t, 256> values{};
    values.fill(not_a_symbol);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}

constexpr std::array<std::uint8_t, 256> symbol_value = symbol_values();

Error bad_symbol(std::size_t offset) {
    return fail("Invalid Base64 symbol at offset " + std::to_string(offset) + ".");
}

// The number of "=" at the end of the last group of four, or -1 when "=" stands elsewhere.
int padding_length(std::string_view text) {
    // "QQ==" gives 2. "AB=C" gives -1 because a symbol follows the first "=", and "A===" gives -1
    // because three are too many.
    const std::size_t last_symbol = text.find_last_not_of(padding);
    const std::size_t first_padding = text.find(padding);
    if (first_padding == std::string_view::npos)
        return 0;
    const std::size_t count = text.size() - first_padding;
    if (last_symbol != std::string_view::npos && last_symbol > first_padding)
        return -1;
    return count <= 2 ? static_cast<int>(count) : -1;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const std::uint32_t group = (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
        text += alphabet[(group >> 18) & 0x3F];
        text += alphabet[(group >> 12) & 0x3F];
        text += alphabet[(group >> 6) & 0x3F];
        text += alphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - at;
    if (rest == 0)
        return text;
    // The missing bytes count as zero bits: the single byte 0x4D yields indexes 19 and 16, so the
    // text is "TQ==".
    const std::uint32_t group = (bytes[at] << 16) | (rest == 2 ? bytes[at + 1] << 8 : 0);
    text += alphabet[(group >> 18) & 0x3F];
    text += alphabet[(group >> 12) & 0x3F];
    text += rest == 2 ? alphabet[(group >> 6) & 0x3F] : padding;
    text += padding;
    return text;
}

std::string base64_encode(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return base64_encode(std::span<const std::uint8_t>(data, bytes.size()));
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return fail("Invalid Base64 length " + std::to_string(text.size()) + ".");
    }
    const int padded = padding_length(text);
    if (padded < 0)
        return fail("Invalid Base64 padding.");

    const std::size_t symbols = text.size() - static_cast<std::size_t>(padded);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(symbols * 3 / 4);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        // The cast keeps characters above 0x7F from becoming negative indexes.
        const std::uint8_t value = symbol_value[static_cast<unsigned char>(text[i])];
        if (value == not_a_symbol)
            return bad_symbol(i);
        bits = (bits << 6) | value;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
            // Keeps only the bits not yet written out, so the check after the loop sees just the
            // leftovers: "QQ==" leaves 0000 and passes, "QR==" leaves 0001 and fails.
            bits &= (1u << bit_count) - 1;
        }
    }
    // One or two symbols of the last group carry bits that belong to no byte; they must be zero.
    if (bits != 0)
        return fail("Invalid Base64 last symbol at offset " + std::to_string(symbols - 1) + ".");
    return bytes;
}

}  // namespace platform
