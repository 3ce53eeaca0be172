#pragma once
// A one-page PDF that stretches a raster over a sheet of a given size, in sRGB.
#include <cstdint>
#include <vector>

#include "platform/result.hpp"
#include "windows_print/raster.hpp"

namespace windows_print::source_sizing {

// Six objects: page tree (1), the sRGB profile (2), the image (3, Flate), the page's drawing (4),
// the page (5) and the catalog (6).
Result<std::vector<std::uint8_t>> image_pdf(const Raster& raster, double width_mm,
                                            double height_mm);

}  // namespace windows_print::source_sizing
