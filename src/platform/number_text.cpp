/*
 * Formats numbers with std::to_chars, which ignores the locale, into stack buffers.
 */
#include "platform/number_text.hpp"

#include <charconv>
#include <system_error>

namespace platform {

std::string format_fixed(double value, int decimals) {
    char text[512];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // 512 characters hold the largest double (309 digits before the point) with up to 201
    // decimals; a longer text gives "0".
    if (error != std::errc{})
        return "0";
    return std::string(text, end);
}

std::string format_padded(std::uint64_t value, int width) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    const auto count = static_cast<int>(written.ptr - digits);
    // 42 at width 10 gets eight zeros; a number already wider gets none, and the comparison keeps
    // a negative difference out of the cast.
    std::string text(count < width ? static_cast<std::size_t>(width - count) : 0, '0');
    return text.append(digits, written.ptr);
}

}  // namespace platform
