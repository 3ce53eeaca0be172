/*
 * Checks how measured pages, a placement and an optional sheet become scaled sizes and the two
 * facts fits and requires_clipping. A page is scaled, centred on the sheet and shifted by the
 * offsets; its size is held against the paper and its edges against the printable area. The facts
 * cover the whole document, so one bad page decides them. Without a sheet only the scaling
 * remains.
 */
#include "native/records/page_rule.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using native::apply_page_rule;
using native::MeasuredPage;
using native::Placement;
using windows_print::Paper;

// The four arguments are edge positions measured from the sheet's top left corner, not margin
// widths: a 5 mm margin on the right is given as 205, which is 210 - 5.
Paper a4(double left, double top, double right, double bottom) {
    Paper paper;
    paper.width_mm = 210;
    paper.height_mm = 297;
    paper.printable_left_mm = left;
    paper.printable_top_mm = top;
    paper.printable_right_mm = right;
    paper.printable_bottom_mm = bottom;
    return paper;
}

const Paper a4_with_margins = a4(5, 5, 205, 292);
const Paper a4_borderless = a4(0, 0, 210, 297);

// The placement lists scale in percent, x offset, y offset and the permission to clip at the paper
// edge. A 200 x 287 page centred on 210 x 297 spans 5 to 205 and 5 to 292, exactly the printable
// area, so an offset of 0.04 stays within tolerance and 0.1 does not.
TEST(PageRule, FitAndClippingOnASheet) {
    struct Case {
        const char* name;
        std::vector<MeasuredPage> pages;
        Placement placement;
        Paper sheet;
        bool fits;
        bool requires_clipping;
    };
    // clang-format off
    const Case cases[] = {
        {"inside the printable area", {{200, 287}}, {100, 0, 0, false}, a4_with_margins, true, false},
        {"right edge 205.04 is within tolerance", {{200, 287}}, {100, 0.04, 0, false}, a4_with_margins, true, false},
        {"right edge 205.1 enters the margin", {{200, 287}}, {100, 0.1, 0, false}, a4_with_margins, true, true},
        {"left edge 4.96 is within tolerance", {{200, 287}}, {100, -0.04, 0, false}, a4_with_margins, true, false},
        {"top edge 4.9 enters the margin", {{200, 287}}, {100, 0, -0.1, false}, a4_with_margins, true, true},
        {"bottom edge 292.1 enters the margin", {{200, 287}}, {100, 0, 0.1, false}, a4_with_margins, true, true},
        {"101 % without paper clipping", {{210, 297}}, {101, 0, 0, false}, a4_with_margins, false, true},
        {"101 % with paper clipping", {{210, 297}}, {101, 0, 0, true}, a4_with_margins, true, true},
        {"101 % borderless still clips at -1.05", {{210, 297}}, {101, 0, 0, true}, a4_borderless, true, true},
        {"210.05 x 297.05 fits at 100 %", {{210.05, 297.05}}, {100, 0, 0, false}, a4_borderless, true, false},
        {"210.1 wide does not fit, centred it stays within tolerance", {{210.1, 297}}, {100, 0, 0, false}, a4_borderless, false, false},
        {"paper clipping needs the measured page to fit", {{220, 297}}, {100, 0, 0, true}, a4_borderless, false, true},
        {"half size", {{400, 574}}, {50, 0, 0, false}, a4_with_margins, true, false},
        {"one bad page decides fits", {{300, 400}, {100, 100}}, {100, 0, 0, false}, a4_with_margins, false, true},
        {"fits stays false once false", {{100, 100}, {300, 400}, {100, 100}}, {100, 0, 0, false}, a4_with_margins, false, true},
        {"clipping stays true once true", {{210, 297}, {100, 100}}, {100, 0, 0, false}, a4_with_margins, true, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto facts = apply_page_rule(c.pages, c.placement, c.sheet);
        EXPECT_EQ(facts.fits, std::optional<bool>(c.fits)) << c.name;
        EXPECT_EQ(facts.requires_clipping, c.requires_clipping) << c.name;
        EXPECT_EQ(facts.pages.size(), c.pages.size()) << c.name;
    }
}

// The measured size is passed through untouched, hence the exact comparison, while products such
// as 297 * 1.01 = 299.97 may differ in the last bits.
TEST(PageRule, ScaledSizes) {
    const std::vector<MeasuredPage> pages{{210, 297}, {100, 50}};
    const auto facts = apply_page_rule(pages, {101, 0, 0, false}, a4_with_margins);
    ASSERT_EQ(facts.pages.size(), 2u);
    EXPECT_EQ(facts.pages[0].width_mm, 210);
    EXPECT_EQ(facts.pages[0].height_mm, 297);
    EXPECT_DOUBLE_EQ(facts.pages[0].scaled_width_mm, 212.1);
    EXPECT_DOUBLE_EQ(facts.pages[0].scaled_height_mm, 299.97);
    EXPECT_DOUBLE_EQ(facts.pages[1].scaled_width_mm, 101);
    EXPECT_DOUBLE_EQ(facts.pages[1].scaled_height_mm, 50.5);
}

TEST(PageRule, WithoutASheetOnlyScales) {
    const std::vector<MeasuredPage> pages{{2000, 3000}};
    const auto facts = apply_page_rule(pages, {250, 40, 40, false}, std::nullopt);
    // Empty, not false: without a sheet there is nothing to fit on. The large page and the 40 mm
    // offsets show that neither counts here.
    EXPECT_FALSE(facts.fits.has_value());
    EXPECT_FALSE(facts.requires_clipping);
    ASSERT_EQ(facts.pages.size(), 1u);
    EXPECT_EQ(facts.pages[0].scaled_width_mm, 5000);
    EXPECT_EQ(facts.pages[0].scaled_height_mm, 7500);
}

// No page breaks the rule, so the facts keep their starting values: it fits and nothing is
// clipped.
TEST(PageRule, NoPagesOnASheetFit) {
    const auto facts = apply_page_rule({}, {}, a4_with_margins);
    EXPECT_EQ(facts.fits, std::optional<bool>(true));
    EXPECT_FALSE(facts.requires_clipping);
    EXPECT_TRUE(facts.pages.empty());
}

}  // namespace
