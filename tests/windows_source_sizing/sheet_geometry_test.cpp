/*
 * Checks the two calculations behind sizing: sheet_size, which fits a source into a target while
 * keeping its proportions, and symmetric_printable, which finds the area around the design's
 * centre that a preset can print. Both are called with plain numbers in millimetres and touch no
 * files. The tables pair accepted values with ones just outside the limits, and include zero,
 * infinity and NaN. An empty error in a table row means that the call must succeed and its width
 * and height are compared.
 */
#include "windows_source_sizing/sheet_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace windows_print::source_sizing {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Also expected when a side of the source is zero, negative, infinite or NaN, not only for a bad
// target.
constexpr const char* out_of_range = "Enter a sheet size between 1 and 2000 mm.";
// Expected when source and target are valid by themselves but the fitted sheet is too tall: 10 ×
// 3000 at width 1000 would be 300,000 mm high.
constexpr const char* too_large =
    "The requested sheet exceeds 2000 mm. Check its width and proportions.";

struct FitCase {
    const char* name;
    double source_width, source_height, target_width;
    // Without a value the width alone sets the scale and the height follows from the proportions.
    std::optional<double> target_height;
    double width, height;  // expected when error is empty
    std::string error;
};

TEST(SheetSize, FitsTheSourceIntoTheTarget) {
    // clang-format off
    const FitCase cases[] = {
        {"A4 into width 100", 210, 297, 100, std::nullopt, 100, 141.4285714285714, ""},
        {"A4 into a 100 mm box", 210, 297, 100, 100, 70.70707070707071, 100, ""},
        {"landscape into a tall box", 300, 100, 100, 200, 100, 33.333333333333336, ""},
        {"unit square into the largest sheet", 1, 1, 2000, 2000, 2000, 2000, ""},
        {"unit square into the smallest sheet", 1, 1, 1, 1, 1, 1, ""},
        {"target width just above 2000", 1, 1, 2000.0001, std::nullopt, 0, 0, out_of_range},
        {"target width just below 1", 1, 1, 0.9999, std::nullopt, 0, 0, out_of_range},
        {"target height above 2000", 1, 1, 100, 2000.5, 0, 0, out_of_range},
        {"target height below 1", 1, 1, 100, 0.5, 0, 0, out_of_range},
        {"target width not a number", 1, 1, nan, std::nullopt, 0, 0, out_of_range},
        {"target height infinite", 1, 1, 100, inf, 0, 0, out_of_range},
        {"source height zero", 10, 0, 100, std::nullopt, 0, 0, out_of_range},
        {"source height negative", 10, -1, 100, std::nullopt, 0, 0, out_of_range},
        {"source height infinite", 10, inf, 100, std::nullopt, 0, 0, out_of_range},
        {"source height not a number", 10, nan, 100, std::nullopt, 0, 0, out_of_range},
        {"source width zero", 0, 10, 100, std::nullopt, 0, 0, out_of_range},
        {"source width not a number", nan, 10, 100, std::nullopt, 0, 0, out_of_range},
        {"tall strip at width 1000", 10, 3000, 1000, std::nullopt, 0, 0, too_large},
    };
    // clang-format on
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With both limits given, the smaller scale wins. For A4 in a 100 mm box these are 100 /
        // 210 and 100 / 297; the second gives 70.707 × 100.
        const auto fitted =
            sheet_size(c.source_width, c.source_height, c.target_width, c.target_height);
        if (!c.error.empty()) {
            ASSERT_FALSE(fitted);
            EXPECT_EQ(fitted.error(), c.error);
            continue;
        }
        ASSERT_TRUE(fitted) << fitted.error();
        EXPECT_NEAR(fitted->width_mm, c.width, 1e-9);
        EXPECT_NEAR(fitted->height_mm, c.height, 1e-9);
    }
}

TEST(SheetSize, AllowsTheFittedSheetAMillionthAbove2000) {
    // The allowance is for the computed side only, where rounding can push a result slightly over;
    // a requested width of 2000.0001 is refused in the table above.
    const auto within = sheet_size(1, 1.0000000004, 2000, std::nullopt);  // 2000.0000008 mm
    ASSERT_TRUE(within) << within.error();
    EXPECT_GT(within->height_mm, 2000);
    const auto beyond = sheet_size(1, 1.000000001, 2000, std::nullopt);  // 2000.000002 mm
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error(), too_large);
}

// The printable area runs from 5 to 205 mm across and from 5 to 292 mm down, so the margins are
// equal and the paper's centre is at 105 and 148.5.
constexpr Paper a4_with_5mm_margins{210, 297, 5, 5, 205, 292, 600, 600};

struct PrintableCase {
    const char* name;
    Paper paper;
    // The scale is in percent and the offsets in millimetres; positive x moves the design right
    // and negative y moves it up.
    double scale, offset_x, offset_y;
    double width, height;
    std::string error;
};

// The offset moves the centre, and the nearer edge on each axis sets half the size. Shifted right
// by 10, the centre is at 115, with 110 mm to the left and 90 to the right: 2 × 90 − 0.02 =
// 179.98. The result is then divided by the scale, so 50 percent doubles it.
TEST(SymmetricPrintable, CentresTheAreaOnTheDesignCentre) {
    constexpr const char* calibration = "Choose a preset with valid calibration size and offsets.";
    constexpr const char* outside =
        "The preset shifts the design outside the printable area. Adjust its offsets first.";
    // Offsets end at 50 mm, which cannot push the centre off the printable area of the A4 sheet,
    // so a smaller paper is needed. Here an offset of 45 puts the centre at 95, exactly on the
    // edge, where no area is left.
    constexpr Paper small{100, 100, 5, 5, 95, 95, 600, 600};
    // clang-format off
    const PrintableCase cases[] = {
        {"centred at full scale", a4_with_5mm_margins, 100, 0, 0, 199.98, 286.98, ""},
        {"shifted right by 10", a4_with_5mm_margins, 100, 10, 0, 179.98, 286.98, ""},
        {"shifted up by 10", a4_with_5mm_margins, 100, 0, -10, 199.98, 266.98, ""},
        {"half scale doubles", a4_with_5mm_margins, 50, 0, 0, 399.96, 573.96, ""},
        {"double scale halves", a4_with_5mm_margins, 200, 0, 0, 99.99, 143.49, ""},
        {"scale 10 accepted", a4_with_5mm_margins, 10, 0, 0, 1999.8, 2869.8, ""},
        {"offsets of 50 accepted", a4_with_5mm_margins, 100, 50, -50, 99.98, 186.98, ""},
        {"scale 9.99", a4_with_5mm_margins, 9.99, 0, 0, 0, 0, calibration},
        {"scale 200.01", a4_with_5mm_margins, 200.01, 0, 0, 0, 0, calibration},
        {"scale not a number", a4_with_5mm_margins, nan, 0, 0, 0, 0, calibration},
        {"offset x 50.01", a4_with_5mm_margins, 100, 50.01, 0, 0, 0, calibration},
        {"offset y -50.01", a4_with_5mm_margins, 100, 0, -50.01, 0, 0, calibration},
        {"offset infinite", a4_with_5mm_margins, 100, inf, 0, 0, 0, calibration},
        {"centre outside the printable area", small, 100, 50, 0, 0, 0, outside},
        {"centre on the printable edge", small, 100, 45, 0, 0, 0, outside},
    };
    // clang-format on
    for (const PrintableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Scales from 10 to 200 and offsets from −50 to 50 are accepted, ends included. These
        // limits are checked apart from the position of the centre, hence the two messages.
        const auto area = symmetric_printable(c.paper, c.scale, c.offset_x, c.offset_y);
        if (!c.error.empty()) {
            ASSERT_FALSE(area);
            EXPECT_EQ(area.error(), c.error);
            continue;
        }
        ASSERT_TRUE(area) << area.error();
        EXPECT_NEAR(area->width_mm, c.width, 1e-9);
        EXPECT_NEAR(area->height_mm, c.height, 1e-9);
    }
}

TEST(SymmetricPrintable, UsesTheNearEdgeWhenTheFarEdgeIsNotANumber) {
    Paper paper = a4_with_5mm_margins;
    // The distance to the right edge becomes NaN as well. It must neither spread into the result
    // nor cause a refusal, so the width equals that of the unchanged paper.
    paper.printable_right_mm = nan;
    const auto area = symmetric_printable(paper, 100, 0, 0);
    ASSERT_TRUE(area) << area.error();
    EXPECT_NEAR(area->width_mm, 199.98, 1e-9);  // 2 × (105 − 5) − 0.02
}

}  // namespace
}  // namespace windows_print::source_sizing
