#pragma once
#include <string>
#include <string_view>

namespace json {

// Appends text as a JSON string: quote and backslash escaped, \b \t \n \f \r, other bytes below
// 0x20 as \u00xx; everything else (slash, 0x7F, non-ASCII) as its own bytes. A byte that is not
// part of well-formed UTF-8 becomes U+FFFD, so what we write always parses.
void append_string(std::string& out, std::string_view text);

}  // namespace json
