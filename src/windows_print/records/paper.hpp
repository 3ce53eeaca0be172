#pragma once

namespace windows_print {

// Sheet geometry of a device context: millimetres from the sheet's top-left corner, and dots per
// inch.
struct Paper {
    double width_mm = 0;
    double height_mm = 0;
    double printable_left_mm = 0;
    double printable_top_mm = 0;
    double printable_right_mm = 0;
    double printable_bottom_mm = 0;
    double dpi_x = 0;
    double dpi_y = 0;
};

}  // namespace windows_print
