/*
 * Pins down the text written for doubles, first against fixed expectations and then by reading the
 * text back.
 */
#include "json/number_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Case {
    double value;
    const char* text;
};

// Whole numbers keep a ".0". The form turns to an exponent below 0.00001 and from 1e16 upwards, so
// 9007199254740992 is still written out in full. Negative zero keeps its sign, and NaN and the
// infinities, which JSON cannot express, become null.
TEST(NumberFormat, WritesShortestRoundTripDigitsInTheFixedForm) {
    // clang-format off
    const Case cases[] = {
        {100, "100.0"},
        {-1.5, "-1.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {0.00001, "0.00001"},
        {0.0000015, "1.5e-6"},
        {0.000001, "1e-6"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e+16"},
        {9007199254740992.0, "9007199254740992.0"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {210, "210.0"},
        {297.05, "297.05"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string out;
        json::append_number(out, c.value);
        EXPECT_EQ(out, c.text) << "for " << c.text;
    }
}

// The comparison is exact, with no tolerance: one digit too few, for instance in 0.1 + 0.2, would
// read back as a neighbouring double.
TEST(NumberFormat, EveryWrittenNumberReadsBackToTheSameDouble) {
    const double values[] = {0.1 + 0.2, 1e-5,   9.999999999999999e15, 1e-300, 123.456,
                             2.5e-7,    4.35e15};
    for (double v : values) {
        std::string out;
        json::append_number(out, v);
        EXPECT_EQ(std::stod(out), v) << out;
    }
}

}  // namespace
