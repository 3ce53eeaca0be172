#include "platform/unicode_lossy.hpp"

#include <cstddef>

#include "platform/utf8.hpp"

namespace platform {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct ByteRange {
    unsigned char low;
    unsigned char high;
};

// The bytes a well-formed sequence with this lead byte allows second (Unicode table 3-7).
ByteRange second_byte_range(unsigned char lead) {
    switch (lead) {
        case 0xE0:
            return {0xA0, 0xBF};
        case 0xED:
            return {0x80, 0x9F};
        case 0xF0:
            return {0x90, 0xBF};
        case 0xF4:
            return {0x80, 0x8F};
        default:
            return {0x80, 0xBF};
    }
}

// Length of the ill-formed part at `at`: the lead byte and the continuation bytes that still
// could have begun a well-formed sequence, at least one byte.
std::size_t ill_formed_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t expected = lead >= 0xF0 && lead <= 0xF4   ? 4
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xC2 && lead <= 0xDF ? 2
                                                                : 1;
    std::size_t length = 1;
    while (length < expected && at + length < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[at + length]);
        const ByteRange allowed = length == 1 ? second_byte_range(lead) : ByteRange{0x80, 0xBF};
        if (next < allowed.low || next > allowed.high)
            break;
        ++length;
    }
    return length;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length != 0) {
            text.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        text += replacement;
        at += ill_formed_length(bytes, at);
    }
    return text;
}

}  // namespace platform
