/*
 * Classifies, trims, counts and lower-cases UTF-8 text with ICU. Apart from the NUL search and the
 * lower-casing, the functions step through the bytes with character_at or character_before, which
 * decode one character from a window of at most four bytes. An ill-formed sequence comes back with
 * a negative code and its length, so a walk passes over it and the tests turn it down.
 */
#include "platform/unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// A UTF-8 character has at most four bytes, so ICU never needs to see more than that at once,
// whatever the length of the text.
constexpr std::size_t max_character_bytes = 4;

// The length is at least 1, which is what moves every walk forward.
struct Character {
    UChar32 code;  // negative for an ill-formed sequence
    std::size_t length;
};

const std::uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// `at` must lie before the end of the text. For the bytes E2 82 41 the first call gives a negative
// code with length 2, and the next one gives 'A'.
Character character_at(std::string_view text, std::size_t at) {
    const auto window = static_cast<std::int32_t>(std::min(text.size() - at, max_character_bytes));
    std::int32_t offset = 0;
    UChar32 code = 0;
    U8_NEXT(bytes_of(text) + at, offset, window, code);
    return {code, static_cast<std::size_t>(offset)};
}

Character character_before(std::string_view text, std::size_t end) {
    const std::size_t window = std::min(end, max_character_bytes);
    auto offset = static_cast<std::int32_t>(window);
    UChar32 code = 0;
    // The window ends at `end`. With end 10 it covers bytes 6 to 9 and the offset starts at 4; a
    // three-byte character moves it to 1, so the length is 3.
    U8_PREV(bytes_of(text) + (end - window), 0, offset, code);
    return {code, window - static_cast<std::size_t>(offset)};
}

template <class Test>
bool any_character(std::string_view text, Test test) {
    for (std::size_t at = 0; at < text.size();) {
        const Character c = character_at(text, at);
        if (test(c.code))
            return true;
        at += c.length;
    }
    return false;
}

bool white_space(UChar32 code) {
    return code >= 0 && u_isUWhiteSpace(code);
}

// Tab and U+0085, among others, are both control characters and white space.
bool control(UChar32 code) {
    return (code >= 0 && code <= 0x1F) || (code >= 0x7F && code <= 0x9F);
}

std::size_t leading_white_space(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const Character c = character_at(text, at);
        if (!white_space(c.code))
            break;
        at += c.length;
    }
    return at;
}

std::size_t trailing_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const Character c = character_before(text, end);
        if (!white_space(c.code))
            break;
        end -= c.length;
    }
    return text.size() - end;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    text.remove_prefix(leading_white_space(text));
    // Measured after the prefix is gone: for three spaces the prefix takes all 3 and the suffix is
    // 0. Measured on the original text it would be 3 again, more than is left to remove.
    text.remove_suffix(trailing_white_space(text));
    return text;
}

bool is_blank(std::string_view text) {
    return leading_white_space(text) == text.size();
}

// A letter followed by a combining accent counts as two, its precomposed form as one.
std::size_t count_characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += character_at(text, at).length)
        ++count;
    return count;
}

bool contains_control(std::string_view text) {
    return any_character(text, control);
}

bool contains_white_space(std::string_view text) {
    return any_character(text, white_space);
}

// A byte search is enough, since no multi-byte UTF-8 sequence contains a zero byte.
bool contains_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// The result can differ in length from the input: U+0130 takes two bytes and becomes 'i' plus a
// combining dot, three bytes. Ill-formed input comes out as U+FFFD.
std::string to_lower(std::string_view text) {
    std::string lowered;
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

}  // namespace platform
