// Numbers as text, the same in a decimal-comma locale as in "C".
#include "platform/number_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/german_locale.hpp"
#include "support/temp_folder.hpp"

namespace {

TEST(NumberText, WritesFixedDecimalsWithAPointInADecimalCommaLocale) {
    // Declared before the locale that is built from its path, so the folder is removed only after
    // the locale object is gone.
    const testing_support::TempFolder folder;
    const testing_support::GermanLocale german(folder.path());
    // Under another locale the rows would pass without ever meeting a decimal comma.
    ASSERT_TRUE(german.active()) << "localedef could not make de_DE.UTF-8";
    // 0.125 is exact in binary and so a true tie, which goes to the even digit: 0.12. A negative
    // value that rounds to zero keeps its sign.
    const struct {
        double value;
        int decimals;
        const char* text;
    } rows[] = {
        {39.685, 4, "39.6850"},
        {152.4 / 25.4, 2, "6.00"},
        {0.125, 2, "0.12"},
        {-0.00001, 4, "-0.0000"},
        {1e20, 1, "100000000000000000000.0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::format_fixed(row.value, row.decimals), row.text) << row.value;
}

TEST(NumberText, PadsWithZerosToTheWidthAndNeverCuts) {
    const testing_support::TempFolder folder;
    // Grouping locales put separators only where a format asks for them; these never do.
    const testing_support::GermanLocale german(folder.path());
    // The width is a minimum: 12345678901 has 11 digits and stays whole at width 10, and width 0
    // adds nothing.
    const struct {
        std::uint64_t value;
        int width;
        const char* text;
    } rows[] = {
        {0, 10, "0000000000"},
        {1234567, 10, "0001234567"},
        {9'999'999'999, 10, "9999999999"},
        {12'345'678'901, 10, "12345678901"},
        {UINT64_MAX, 0, "18446744073709551615"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::format_padded(row.value, row.width), row.text) << row.value;
}

}  // namespace
