#pragma once
// The sheet a source is sized onto, and the two size rules everything else rests on.
#include <optional>

#include "platform/result.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print::source_sizing {

// A width alone lets the height follow the artwork; with a height it is a box to fit inside.
struct Target {
    double width_mm = 0;
    std::optional<double> height_mm;
};

struct SheetSize {
    double width_mm = 0;
    double height_mm = 0;
};

// The source (in any one unit) scaled to the target width, or to fit inside the target box.
Result<SheetSize> sheet_size(double source_width, double source_height, double target_width,
                             std::optional<double> target_height);

// The largest area centred on the design centre (paper centre shifted by the offsets) inside the
// printable area, less 0.02 mm per axis, as the design must be drawn before the preset's scale.
Result<SheetSize> symmetric_printable(const Paper& paper, double scale_percent, double offset_x_mm,
                                      double offset_y_mm);

}  // namespace windows_print::source_sizing
