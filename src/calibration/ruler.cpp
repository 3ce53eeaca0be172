/*
 * Draws a two-axis measuring ruler for a given sheet and returns it as PDF bytes. ruler_pdf checks
 * the paper, picks a Scale for the unit and the longest axis that fits, and RulerDrawing turns
 * both into one string of drawing operators. That string becomes the page content among five PDF
 * objects that refer to each other by position. Sizes come in as millimetres, but the drawing
 * works in points, with y growing upward from the bottom edge of the sheet.
 */
#include "calibration/ruler.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/number_text.hpp"
#include "platform/pdf_file_writer.hpp"

namespace calibration {
namespace {

constexpr double points_per_mm = 72.0 / 25.4;
constexpr double min_paper_mm = 45;
constexpr double max_paper_mm = 1500;
// The axes start 14 mm from the left edge, so 18 mm stay free to the right of the horizontal one.
constexpr double width_margin_mm = 32;
// The corner lies 22 mm below the top edge, which leaves 43 mm, about 122 pt, under the vertical
// axis. The last instruction line sits at most 42 + 3 * 12 = 78 pt below that axis, so it still
// lands on the sheet.
constexpr double height_margin_mm = 65;

double points(double mm) {
    return mm * points_per_mm;
}

// Coordinates and sizes carry four decimals, line widths and font sizes two.
std::string coordinate(double value) {
    return platform::format_fixed(value, 4);
}
std::string width(double value) {
    return platform::format_fixed(value, 2);
}

struct Scale {
    // The order matters: ruler_pdf takes the first length that fits.
    std::array<double, 3> lengths_mm;  // largest first
    double ticks_per_mm;
    int ticks_per_unit;  // one numbered tick per unit
    int medium_every;
    int quarter_every;  // 0: the metric ruler has no quarter ticks
    double mm_per_unit;
    std::string_view unit_label;
    std::string_view tick_text;
};

const Scale inch_scale{{101.6, 50.8, 25.4},
                       16 / 25.4,
                       16,
                       8,
                       4,
                       25.4,
                       " in",
                       "Long ticks: 1 inch. Medium ticks: 1/2 inch."};
const Scale metric_scale{
    {100, 50, 20}, 1, 10, 5, 0, 10, " cm", "Long ticks: 1 cm. Medium ticks: 0.5 cm."};

struct Tick {
    double length_pt;
    double line_width;
};

Tick tick_at(const Scale& scale, int position) {
    // The coarsest kind is tested first because the multiples overlap. On the inch ruler position
    // 16 also divides by 8 and 4 but must get the long tick; position 8 gets 10 pt, 20 gets 6.5 pt
    // and 3 gets 3.5 pt.
    if (position % scale.ticks_per_unit == 0)
        return {16, 1.0};
    if (position % scale.medium_every == 0)
        return {10, 0.5};
    // The test for 0 has to come before the remainder, since dividing by zero is undefined.
    if (scale.quarter_every != 0 && position % scale.quarter_every == 0)
        return {6.5, 0.5};
    return {3.5, 0.5};
}

// The text goes unescaped into a PDF literal string, so it must hold no backslash and no
// unbalanced parenthesis.
std::string text_line(std::string_view size, double x, double y, std::string_view text) {
    std::string line = "BT /F1 ";
    line += size;
    line += " Tf " + coordinate(x) + " " + coordinate(y) + " Td (";
    line += text;
    line += ") Tj ET\n";
    return line;
}

// The drawing of a ruler of `length_mm` on paper of the given size.
class RulerDrawing {
  public:
    // Members are initialised in the order of their declaration. bottom_ is computed from top_ and
    // length_pt_ and must stay declared after them.
    RulerDrawing(const Scale& scale, double length_mm, double paper_width_mm,
                 double paper_height_mm)
        : scale_(scale),
          length_mm_(length_mm),
          paper_width_mm_(paper_width_mm),
          x0_(points(14)),
          top_(points(paper_height_mm - 22)),
          length_pt_(points(length_mm)),
          bottom_(top_ - length_pt_) {}

    std::string content() const {
        std::string out = "0 G 0.7 w " + coordinate(x0_) + " " + coordinate(top_) + " m " +
                          coordinate(x0_ + length_pt_) + " " + coordinate(top_) + " l S " +
                          coordinate(x0_) + " " + coordinate(top_) + " m " + coordinate(x0_) + " " +
                          coordinate(bottom_) + " l S\n";
        // Rounding absorbs floating-point error in the product: 101.6 mm at 16 / 25.4 ticks per mm
        // must give 64 intervals, not 63.
        const int intervals = static_cast<int>(std::lround(length_mm_ * scale_.ticks_per_mm));
        for (int position = 0; position <= intervals; ++position) {
            // Each place is computed from the position instead of adding up a step, so rounding
            // errors do not grow toward the last tick, the one the user measures to.
            const double along = position * length_pt_ / intervals;
            out += tick_line(tick_at(scale_, position), along);
            if (position % scale_.ticks_per_unit == 0)
                out += numbers(position / scale_.ticks_per_unit, along);
        }
        out += text_line("12", x0_, top_ + 20, "Calibration ruler - " + label());
        out += instructions();
        return out;
    }

  private:
    std::string tick_line(const Tick& tick, double along) const {
        const double xs = x0_ + along;
        const double ys = top_ - along;
        return width(tick.line_width) + " w " + coordinate(xs) + " " + coordinate(top_) + " m " +
               coordinate(xs) + " " + coordinate(top_ - tick.length_pt) + " l S " +
               coordinate(x0_) + " " + coordinate(ys) + " m " + coordinate(x0_ + tick.length_pt) +
               " " + coordinate(ys) + " l S\n";
    }

    std::string numbers(int count, double along) const {
        const std::string number = std::to_string(count);
        // Both axes share the zero, so it is printed once, outside the corner. Other numbers are
        // printed once for each axis.
        if (count == 0)
            return text_line("10", x0_ - 12, top_ + 4, number);
        return text_line("10", x0_ + along - 3, top_ - 29, number) +
               text_line("10", x0_ - 19, top_ - along - 3, number);
    }

    std::string label() const {
        return std::to_string(std::lround(length_mm_ / scale_.mm_per_unit)) +
               std::string(scale_.unit_label);
    }

    std::string instructions() const {
        // The text shrinks on sheets narrower than about 110 mm: at 52 mm wide, points(24) / 25.92
        // gives about 2.6 pt instead of 9.
        const double font_size = std::min(9.0, points(paper_width_mm_ - 28) / 25.92);
        const std::array<std::string_view, 4> lines{
            "Align a real ruler's zero with the printed 0.",
            "Measure to the final number on BOTH axes.", scale_.tick_text,
            "Shorter? Increase scale. Longer? Decrease scale."};
        std::string out;
        double y = bottom_ - 42;
        for (std::string_view line : lines) {
            out += text_line(width(font_size), x0_, y, line);
            y -= font_size + 3;
        }
        return out;
    }

    // Held by reference, so the Scale must outlive the drawing; ruler_pdf passes one of the two
    // constants above.
    const Scale& scale_;
    double length_mm_;
    double paper_width_mm_;
    double x0_;
    double top_;
    double length_pt_;
    double bottom_;
};

bool paper_side_accepted(double mm) {
    return std::isfinite(mm) && mm >= min_paper_mm && mm <= max_paper_mm;
}

}  // namespace

Result<RulerPdf> ruler_pdf(double paper_width_mm, double paper_height_mm, std::string_view unit) {
    if (!paper_side_accepted(paper_width_mm) || !paper_side_accepted(paper_height_mm))
        return fail("Use your own one-page template for this paper size.");
    const Scale& scale = unit == "cm" ? metric_scale : inch_scale;
    const auto fits = [&](double length) {
        return paper_width_mm >= length + width_margin_mm &&
               paper_height_mm >= length + height_margin_mm;
    };
    // Both sides must fit. With "cm" on 105 x 148 mm paper, 100 needs a width of 132 and fails,
    // while 50 needs 82 x 115 and is chosen. Paper 45 mm wide passes the range check but ends here
    // with no length.
    const auto chosen = std::find_if(scale.lengths_mm.begin(), scale.lengths_mm.end(), fits);
    if (chosen == scale.lengths_mm.end())
        return fail("Paper is too small for the ruler. Use your template instead.");

    const std::string content =
        RulerDrawing(scale, *chosen, paper_width_mm, paper_height_mm).content();
    // The first body is referred to as object 1, the second as object 2 and so on. Moving a body
    // means changing the "n 0 R" references too.
    const std::array<std::string, 5> bodies{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + coordinate(points(paper_width_mm)) + " " +
            coordinate(points(paper_height_mm)) +
            "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    return RulerPdf{
        platform::pdf_file("%PDF-1.4\n", bodies, 1, platform::PdfTrailerLayout::next_line),
        *chosen};
}

}  // namespace calibration
