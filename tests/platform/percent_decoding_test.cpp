/*
 * Runs one table of inputs through percent_decode twice, once with its default treatment of "+"
 * and once with PlusSign::space, then checks hex_digit_value separately around the edges of the
 * digit ranges.
 */
#include "platform/percent_decoding.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;
using platform::PlusSign;

// Decoding is a single pass, so "%2541" gives "%41" and not "A". In "%%41" the first percent is
// not followed by two hex digits, so it stays and scanning resumes at the next byte, giving "%A".
TEST(PercentDecode, DecodesWholeEscapesAndLeavesBrokenOnesAsWritten) {
    // clang-format off
    const struct {
        std::string text;
        std::string path;  // PlusSign::literal
        std::string form;  // PlusSign::space
    } cases[] = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"a%20b", "a b", "a b"},
        {"%41%62", "Ab", "Ab"},
        {"%2f%2F", "//", "//"},
        {"%e2%82%ac", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"%00x", "\0x"s, "\0x"s},
        {"%FF", "\xFF", "\xFF"},
        {"a+b", "a+b", "a b"},
        {"%2B+", "++", "+ "},
        {"%", "%", "%"},
        {"%4", "%4", "%4"},
        {"x%4", "x%4", "x%4"},
        {"%4G", "%4G", "%4G"},
        {"%G4", "%G4", "%G4"},
        {"%%41", "%A", "%A"},
        {"%2541", "%41", "%41"},
        {"100%", "100%", "100%"},
        {"%+1", "%+1", "% 1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(platform::percent_decode(c.text), c.path) << c.text;
        EXPECT_EQ(platform::percent_decode(c.text, PlusSign::space), c.form) << c.text;
    }
}

TEST(HexDigitValue, TakesBothCasesAndRefusesTheRest) {
    EXPECT_EQ(platform::hex_digit_value('0'), 0);
    EXPECT_EQ(platform::hex_digit_value('9'), 9);
    EXPECT_EQ(platform::hex_digit_value('a'), 10);
    EXPECT_EQ(platform::hex_digit_value('F'), 15);
    // In ASCII '/' and ':' sit on either side of the digits, '@' before 'A' and '`' before 'a',
    // which catches a range that is off by one.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'})
        EXPECT_EQ(platform::hex_digit_value(c), -1) << int{c};
}

}  // namespace
