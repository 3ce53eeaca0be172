#include "json/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace json {
namespace {

struct Decimal {
    std::string_view digits;  // significant digits, no point
    int exponent = 0;         // decimal exponent of the first digit
};

// Splits the shortest scientific form "d.ddde±xx" into digits and exponent.
Decimal shortest_decimal(double magnitude, char (&buffer)[64], char (&digits)[32]) {
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    (void)ec;  // 64 bytes always hold a double
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    size_t e_at = text.find('e');
    size_t count = 0;
    for (char c : text.substr(0, e_at)) {
        if (c != '.')
            digits[count++] = c;
    }
    int exponent = 0;
    std::string_view exponent_text = text.substr(e_at + 1);
    if (exponent_text.front() == '+')
        exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    return {std::string_view(digits, count), exponent};
}

void append_plain(std::string& out, const Decimal& d) {
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return;
    }
    size_t integer_digits = static_cast<size_t>(d.exponent) + 1;
    if (d.digits.size() <= integer_digits) {
        out += d.digits;
        out.append(integer_digits - d.digits.size(), '0');
        out += ".0";
        return;
    }
    out += d.digits.substr(0, integer_digits);
    out += '.';
    out += d.digits.substr(integer_digits);
}

void append_scientific(std::string& out, const Decimal& d) {
    out += d.digits.front();
    if (d.digits.size() > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += d.exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(d.exponent));
}

}  // namespace

void append_number(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::signbit(value))
        out += '-';
    char buffer[64];
    char digits[32];
    Decimal d = shortest_decimal(std::fabs(value), buffer, digits);
    if (d.exponent >= -5 && d.exponent <= 15) {
        append_plain(out, d);
    } else {
        append_scientific(out, d);
    }
}

}  // namespace json
