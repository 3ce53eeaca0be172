/*
 * Checks that zero-padded integers come out the same under a locale that groups digits.
 */
#include "json/integer_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/german_locale.hpp"
#include "support/temp_folder.hpp"

namespace {

TEST(IntegerFormat, PadsWithZerosToTheWidthAndNeverCuts) {
    const testing_support::TempFolder folder;
    // Grouping locales put separators only where a format asks for them; these never do.
    const testing_support::GermanLocale german(folder.path());
    // The width is a minimum: ten digits fill width 10 exactly, and an eleven-digit value keeps
    // them all. Width 0 adds no padding, even for the largest 64-bit value.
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
        EXPECT_EQ(json::format_padded(row.value, row.width), row.text) << row.value;
}

}  // namespace
