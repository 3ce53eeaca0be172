#pragma once
// Turning a decoded image into display orientation by its EXIF orientation.
#include <cstdint>

#include "windows_print/raster.hpp"

namespace windows_print {

// Orientation 1..8; 5..8 exchange width and height. Any other value leaves the raster as it is.
Raster orient_image(Raster raster, std::uint16_t orientation);

}  // namespace windows_print
