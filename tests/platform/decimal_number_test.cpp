/*
 * Reads a table of texts as unsigned 64-bit decimal numbers, each text once with a leading plus
 * refused and once with it allowed. A text that is not entirely digits after that optional plus,
 * or whose value does not fit, gives no number at all rather than a partial or wrapped one.
 */
#include "platform/decimal_number.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using platform::LeadingPlus;

// The largest value is 18446744073709551615. With 616 at its end the text overflows only when the
// last digit is added; with 620 already when the leading digits are multiplied by ten. Leading
// zeros do not count towards the limit.
TEST(UnsignedDecimal, ReadsDigitsWithin64BitsAndAPlusOnlyWhereAllowed) {
    constexpr auto none = std::nullopt;
    // clang-format off
    const struct {
        // A std::string keeps the row with an embedded zero byte two characters long; a plain C
        // string would end after the "1" and read as valid.
        std::string text;
        std::optional<std::uint64_t> refused;  // LeadingPlus::refused
        std::optional<std::uint64_t> allowed;  // LeadingPlus::allowed
    } cases[] = {
        {"", none, none},
        {"0", 0, 0},
        {"7", 7, 7},
        {"00", 0, 0},
        {"007", 7, 7},
        {"+7", none, 7},
        {"+007", none, 7},
        {"+0", none, 0},
        {"+", none, none},
        {"++7", none, none},
        {"-7", none, none},
        {"-0", none, none},
        {"+-7", none, none},
        {" 7", none, none},
        {"7 ", none, none},
        {"+ 7", none, none},
        {"1 2", none, none},
        {"\t7", none, none},
        {"7\n", none, none},
        {"1a", none, none},
        {"0x1", none, none},
        {"1e3", none, none},
        {"1.0", none, none},
        {"1_000", none, none},
        {"\xEF\xBC\x91", none, none},  // a full-width digit one
        {std::string("1\0", 2), none, none},
        {"18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"+18446744073709551615", none, UINT64_MAX},
        {"00018446744073709551615", UINT64_MAX, UINT64_MAX},
        {"18446744073709551616", none, none},
        {"18446744073709551620", none, none},
        {"99999999999999999999", none, none},
        {"184467440737095516150", none, none},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Without a second argument a leading plus is refused.
        EXPECT_EQ(platform::unsigned_decimal(c.text), c.refused) << c.text;
        EXPECT_EQ(platform::unsigned_decimal(c.text, LeadingPlus::allowed), c.allowed) << c.text;
    }
}

}  // namespace
