#pragma once
// UTF-8 text rules of the form checks, by the Unicode character properties. An ill-formed byte
// sequence counts as one character, as its replacement character would, and is neither white space
// nor a control character.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The text without its leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view text);
// Empty or only White_Space.
bool is_blank(std::string_view text);
// Unicode code points.
std::size_t count_characters(std::string_view text);
// A character of U+0000 to U+001F or U+007F to U+009F.
bool contains_control(std::string_view text);
bool contains_white_space(std::string_view text);
bool contains_nul(std::string_view text);
// Lower-cased by the full Unicode mapping (language-neutral).
std::string to_lower(std::string_view text);

}  // namespace platform
