#include "json/integer_format.hpp"

#include <charconv>

namespace json {

std::string format_padded(std::uint64_t value, int width) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    const auto count = static_cast<int>(written.ptr - digits);
    std::string text(count < width ? static_cast<std::size_t>(width - count) : 0, '0');
    return text.append(digits, written.ptr);
}

}  // namespace json
