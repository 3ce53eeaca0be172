#pragma once
// A page box (MediaBox, CropBox) read strictly from its PDF value.
#include "platform/qpdf_object_model.hpp"
#include "platform/result.hpp"

namespace windows_print::source_sizing {

// Corners in PDF user-space units, lower-left first, at the 32-bit precision the file is read at.
struct PageBox {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

// An array of four numbers with x0 < x1 and y0 < y1; a box written upper-right first is refused,
// not reordered.
Result<PageBox> rect(const platform::PdfObject& value);

}  // namespace windows_print::source_sizing
