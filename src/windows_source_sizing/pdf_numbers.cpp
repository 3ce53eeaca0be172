#include "windows_source_sizing/pdf_numbers.hpp"

#include "platform/number_text.hpp"

#include <charconv>

namespace windows_print::source_sizing {

std::string fixed_10(double value) {
    std::string written = platform::format_fixed(value, 10);
    // -k·0 in a matrix is a negative zero, and a tiny negative prints as zero too.
    if (written.find_first_not_of("-0.") == std::string::npos && written.front() == '-') {
        written.erase(0, 1);
    }
    return written;
}

std::string shortest_float(float value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

}  // namespace windows_print::source_sizing
