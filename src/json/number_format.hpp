#pragma once
#include <string>

namespace json {

// Appends the shortest decimal text that reads back to the same double: plain notation (with ".0"
// on whole values) while the first digit's decimal exponent lies in -5..15, else d.ddde±x; NaN and
// the infinities as null.
void append_number(std::string& out, double value);

}  // namespace json
