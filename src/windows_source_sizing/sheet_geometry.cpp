/*
 * Computes sheet sizes in millimetres. sheet_size scales a source by one factor, so its
 * proportions stay as they are, and symmetric_printable finds the area that a preset's offsets and
 * scale leave around the design centre. Both check their input first and report unusable values as
 * errors.
 */
#include "windows_source_sizing/sheet_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace windows_print::source_sizing {
namespace {

constexpr double smallest_sheet_mm = 1;
constexpr double largest_sheet_mm = 2000;
// Fitting into a box of exactly 2000 mm may land a rounding step above it.
constexpr double largest_fitted_mm = 2000.000001;
constexpr double printable_margin_mm = 0.02;

bool positive_length(double value) {
    return std::isfinite(value) && value > 0;
}

// These limits apply to the requested target. Source sides need only be positive, and a fitted
// side may come out below 1 mm.
bool sheet_length(double value) {
    return std::isfinite(value) && value >= smallest_sheet_mm && value <= largest_sheet_mm;
}

// The lower scale limit also keeps the division in symmetric_extent away from zero.
bool within_scale_and_offsets(double scale, double offset_x, double offset_y) {
    return std::isfinite(scale) && scale >= 10 && scale <= 200 && std::isfinite(offset_x) &&
           std::abs(offset_x) <= 50 && std::isfinite(offset_y) && std::abs(offset_y) <= 50;
}

// The smaller distance; a distance that is not a number gives way to the other.
double nearer(double first, double second) {
    // std::min compares with <, which is false for NaN, so without these tests the result would
    // depend on the argument order.
    if (std::isnan(second))
        return first;
    if (std::isnan(first))
        return second;
    return std::min(first, second);
}

// Full extent of one axis around its centre, less the margin, before the preset's scale.
double symmetric_extent(double centre, double low_edge, double high_edge, double scale) {
    const double half = nearer(centre - low_edge, high_edge - centre);
    // With a centre at 108 and edges at 5 and 205, the distances are 103 and 97. The extent is 2 *
    // 97 - 0.02 = 193.98, or 387.96 at a scale of 50 percent.
    return (2 * half - printable_margin_mm) * 100 / scale;
}

}  // namespace

Result<SheetSize> sheet_size(double source_width, double source_height, double target_width,
                             std::optional<double> target_height) {
    if (!positive_length(source_width) || !positive_length(source_height) ||
        !sheet_length(target_width) || (target_height && !sheet_length(*target_height))) {
        return fail("Enter a sheet size between 1 and 2000 mm.");
    }
    double factor = target_width / source_width;
    // The smaller factor keeps both sides inside the box: 100 x 200 into 210 x 297 gives min(2.1,
    // 1.485), so 148.5 x 297.
    if (target_height)
        factor = std::min(factor, *target_height / source_height);
    const SheetSize fitted{source_width * factor, source_height * factor};
    // A valid width can still give an unusable height: 10 x 1000 at a width of 210 would be 21000
    // high. The negated form also refuses NaN.
    if (!(fitted.width_mm > 0 && fitted.width_mm <= largest_fitted_mm && fitted.height_mm > 0 &&
          fitted.height_mm <= largest_fitted_mm)) {
        return fail("The requested sheet exceeds 2000 mm. Check its width and proportions.");
    }
    return fitted;
}

Result<SheetSize> symmetric_printable(const Paper& paper, double scale_percent, double offset_x_mm,
                                      double offset_y_mm) {
    if (!within_scale_and_offsets(scale_percent, offset_x_mm, offset_y_mm)) {
        return fail("Choose a preset with valid calibration size and offsets.");
    }
    const double centre_x = paper.width_mm * 0.5 + offset_x_mm;
    const double centre_y = paper.height_mm * 0.5 + offset_y_mm;
    const SheetSize size{symmetric_extent(centre_x, paper.printable_left_mm,
                                          paper.printable_right_mm, scale_percent),
                         symmetric_extent(centre_y, paper.printable_top_mm,
                                          paper.printable_bottom_mm, scale_percent)};
    // A centre beyond a printable edge makes the nearer distance negative, and so the extent; an
    // area no wider than the margin ends here too.
    if (size.width_mm <= 0 || size.height_mm <= 0) {
        return fail(
            "The preset shifts the design outside the printable area. Adjust its offsets first.");
    }
    return size;
}

}  // namespace windows_print::source_sizing
