/*
 * Scales each measured page and, when a sheet is given, judges it against the paper and against
 * the printable area. The verdicts are gathered over the whole document: one page that does not
 * fit clears `fits`, and one that crosses a margin sets `requires_clipping`. Both tests allow
 * fit_tolerance_mm, so rounding in the measurements does not decide the result.
 */
#include "native/records/page_rule.hpp"

namespace native {
namespace {

bool too_large(double width, double height, const windows_print::Paper& sheet) {
    return width > sheet.width_mm + fit_tolerance_mm || height > sheet.height_mm + fit_tolerance_mm;
}

// A page that may run past the paper still has to lie within it at its measured size.
bool fits_sheet(const MeasuredPage& page, const PageInfo& scaled, const Placement& placement,
                const windows_print::Paper& sheet) {
    if (!too_large(scaled.scaled_width_mm, scaled.scaled_height_mm, sheet))
        return true;
    // On a 210 x 297 mm sheet, a 200 x 280 mm page at 110 percent becomes 220 x 308 mm. It passes
    // only with allow_paper_clipping, because its measured size still fits.
    return placement.allow_paper_clipping && !too_large(page.width_mm, page.height_mm, sheet);
}

// The scaled page is centred on the sheet, then moved by the offsets.
bool enters_margins(const PageInfo& scaled, const Placement& placement,
                    const windows_print::Paper& sheet) {
    // With a 210 mm sheet, a 200 mm page and an offset of 3, left is 5 + 3 = 8 and the right edge
    // is 208. A printable right edge of 205 is then crossed.
    const double left = (sheet.width_mm - scaled.scaled_width_mm) * 0.5 + placement.offset_x_mm;
    const double top = (sheet.height_mm - scaled.scaled_height_mm) * 0.5 + placement.offset_y_mm;
    return left < sheet.printable_left_mm - fit_tolerance_mm ||
           top < sheet.printable_top_mm - fit_tolerance_mm ||
           left + scaled.scaled_width_mm > sheet.printable_right_mm + fit_tolerance_mm ||
           top + scaled.scaled_height_mm > sheet.printable_bottom_mm + fit_tolerance_mm;
}

}  // namespace

PageFacts apply_page_rule(std::span<const MeasuredPage> measured, const Placement& placement,
                          const std::optional<windows_print::Paper>& sheet) {
    PageFacts facts;
    if (sheet)
        facts.fits = true;
    facts.pages.reserve(measured.size());
    for (const MeasuredPage& page : measured) {
        const PageInfo& scaled = facts.pages.emplace_back(
            PageInfo{page.width_mm, page.height_mm, page.width_mm * placement.scale_percent / 100,
                     page.height_mm * placement.scale_percent / 100});
        if (!sheet)
            continue;
        if (!fits_sheet(page, scaled, placement, *sheet))
            facts.fits = false;
        if (enters_margins(scaled, placement, *sheet))
            facts.requires_clipping = true;
    }
    return facts;
}

}  // namespace native
