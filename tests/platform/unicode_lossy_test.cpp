// Bytes become text with one U+FFFD per maximal ill-formed subpart, whatever shows them.
#include <gtest/gtest.h>

#include <string>

#include "platform/unicode_lossy.hpp"

namespace {

// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string R = "\xEF\xBF\xBD";

// The number of replacements depends on how far a sequence was still valid. E2 82 before "b" is a
// good start of a three-byte form, so both bytes share one replacement. In E0 80 AF the 80 may not
// follow E0, so no two bytes belong together and the result is three replacements. Surrogates and
// values above U+10FFFF break at their second byte in the same way.
TEST(LossyUtf8, EachMaximalIllFormedSubpartBecomesOneReplacement) {
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } rows[] = {
        {"ascii", "plain.pdf", "plain.pdf"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8", "é€🖨"},
        {"empty", "", ""},
        {"three-byte form cut short",
         "a\xE2\x82"
         "b",
         "a" + R + "b"},
        {"four-byte form cut short",
         "a\xF0\x9F\x96"
         "b",
         "a" + R + "b"},
        {"cut short at the end", "a\xF0\x9F", "a" + R},
        {"lone continuation bytes", "\x80\xBF", R + R},
        {"overlong slash", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"overlong four-byte", "\xF0\x80\x80\xAF", R + R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"last scalar value", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"bytes above F4", "\xF5\x80\xFF", R + R + R},
        {"lead byte then ASCII",
         "\xC3"
         "a",
         R + "a"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::lossy_utf8(row.bytes), row.text) << row.name;
}

}  // namespace
