#pragma once
// A raster as the image data of a PDF: R, G, B triplets in one zlib stream.
#include <string>

#include "platform/result.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {

// Compressed at level 6; bytes that do not fill a whole pixel are left out. zlib's text on failure.
Result<std::string> deflated_rgb(const Raster& raster);

}  // namespace windows_print
