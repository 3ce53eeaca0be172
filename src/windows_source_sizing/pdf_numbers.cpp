#include "windows_source_sizing/pdf_numbers.hpp"

#include <charconv>
#include <cstdio>

namespace windows_print::source_sizing {

std::string fixed_10(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.10f", value);
    std::string written(text);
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
