#pragma once
// "%XX" escapes, as URL paths and form bodies carry them.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value of one hex digit of either case, or -1.
constexpr int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form bodies write a space as "+"; in a URL path "+" is itself.
enum class PlusSign { literal, space };

// "%XX" becomes its byte; a "%" without two hex digits stays as it is. The bytes are returned as
// decoded, well-formed UTF-8 or not.
inline std::string percent_decode(std::string_view text, PlusSign plus = PlusSign::literal) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+' && plus == PlusSign::space) {
            bytes.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 +
                                              hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

}  // namespace platform
