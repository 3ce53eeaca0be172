#include "platform/unicode_text.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace std::string_literals;

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    // clang-format off
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {"  a  ", "a"},
        {"\t\r\n a b \v\f", "a b"},
        {"\xC2\xA0name\xC2\xA0", "name"},
        // U+00A0 no-break space
        {"\xE3\x80\x80name\xE3\x80\x80", "name"},
        // U+3000 ideographic space
        {"\xC2\x85name\xE2\x80\xA8", "name"},
        // U+0085 next line, U+2028 line separator
        {"\xE2\x80\x8Bname", "\xE2\x80\x8Bname"},
        // U+200B zero width space is not White_Space
        {"\xFF name \xFF", "\xFF name \xFF"},
        // invalid bytes are not white space
        {" \xE3\x80", "\xE3\x80"},
        // a cut-off sequence stays
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::trim_white_space(c.text), c.trimmed) << c.text;
    }
}

TEST(IsBlank, HoldsForEmptyAndWhiteSpaceOnly) {
    EXPECT_TRUE(platform::is_blank(""));
    EXPECT_TRUE(platform::is_blank(" \t\xC2\xA0\xE3\x80\x80\n"));
    EXPECT_FALSE(platform::is_blank(" x "));
    EXPECT_FALSE(platform::is_blank("\x80"));
    EXPECT_FALSE(platform::is_blank("\0"s));
}

TEST(CountCharacters, CountsCodePoints) {
    // clang-format off
    const struct {
        std::string text;
        std::size_t count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},
        // é
        {"e\xCC\x81", 2},
        // e + combining acute: two code points
        {"\xF0\x9F\x98\x80", 1},
        // 😀
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},
        // thumbs up + skin tone
        {"\xFF\xFE", 2},
        // each invalid byte counts once
        {"a\xE3\x80", 2},
        // a cut-off sequence counts once
        {"\0\0"s, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::count_characters(c.text), c.count) << c.text;
    }
}

TEST(ContainsControl, FindsC0DeleteAndC1) {
    // clang-format off
    const struct {
        std::string text;
        bool control;
    } cases[] = {
        {"plain", false},
        {"a\tb", true},
        {"line\n", true},
        {"\0"s, true},
        {"\x1F", true},
        {" ~", false},
        {"\x7F", true},
        {"\xC2\x85", true},
        // U+0085
        {"\xC2\x9F", true},
        // U+009F
        {"\xC2\xA0", false},
        // U+00A0 is white space, not control
        {"\xE2\x80\xA8", false},
        {"\x85", false},
        // a lone continuation byte is not U+0085
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::contains_control(c.text), c.control) << c.text;
    }
}

TEST(ContainsWhiteSpace, UsesTheUnicodeProperty) {
    // clang-format off
    const struct {
        std::string text;
        bool white_space;
    } cases[] = {
        {"printer", false},
        {"my printer", true},
        {"a\xC2\x85", true},
        // U+0085 is both control and white space
        {"a\xE3\x80\x80", true},
        // U+3000
        {"a\xE2\x80\x8B", false},
        // U+200B
        {"\xA0", false},
        // a lone byte, not U+00A0
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::contains_white_space(c.text), c.white_space) << c.text;
    }
}

TEST(ContainsNul, FindsTheZeroByteAnywhere) {
    EXPECT_FALSE(platform::contains_nul("abc"));
    EXPECT_TRUE(platform::contains_nul("ab\0c"s));
    EXPECT_TRUE(platform::contains_nul("\0"s));
}

// Short texts from bytes that start, continue or break UTF-8 sequences; run under AddressSanitizer
// this also shows that no helper reads outside the text.
TEST(UnicodeText, StaysConsistentOnIllFormedBytes) {
    const unsigned char pieces[] = {' ',  'a',  0x00, 0x09, 0x80, 0x85,
                                    0xA0, 0xC2, 0xE3, 0xF0, 0x9F, 0xFF};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 9, ' ');
        for (char& c : text)
            c = static_cast<char>(pieces[random() % sizeof pieces]);
        const std::string_view trimmed = platform::trim_white_space(text);
        ASSERT_GE(trimmed.data(), text.data());
        ASSERT_LE(trimmed.data() + trimmed.size(), text.data() + text.size());
        EXPECT_EQ(platform::is_blank(text), trimmed.empty());
        EXPECT_LE(platform::count_characters(text), text.size());
        EXPECT_EQ(platform::trim_white_space(trimmed), trimmed);
    }
}

}  // namespace
