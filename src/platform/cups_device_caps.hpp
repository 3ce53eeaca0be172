#pragma once
// The device capabilities a device context reports, computed from the queue's media and resolution.
#include <cstdint>

#include "platform/device_caps.hpp"

namespace platform {

// One media size of a queue, in hundredths of a millimetre, portrait.
struct MediaGeometry {
    int width = 0;
    int length = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

struct DeviceCaps {
    int dpi_x = 0;
    int dpi_y = 0;
    int physical_width = 0;  // device pixels
    int physical_height = 0;
    int offset_x = 0;
    int offset_y = 0;
    int printable_width = 0;
    int printable_height = 0;

    int get(DeviceCap cap) const;
};

// Pixel values are rounded to the nearest device pixel. Landscape turns the content 90 degrees
// counter-clockwise on the sheet, as IPP orientation-requested 4 does: the landscape page's left
// edge is the sheet's bottom edge, its top the sheet's left edge.
DeviceCaps device_caps(const MediaGeometry& media, int dpi_x, int dpi_y, bool landscape);

}  // namespace platform
