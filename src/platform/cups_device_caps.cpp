/*
 * Converts a media size and its margins to device pixels and answers capability queries from the
 * stored results. All the arithmetic happens once in device_caps; get only picks a field.
 */
#include "platform/cups_device_caps.hpp"

#include <cmath>

namespace platform {
namespace {

constexpr double hundredths_per_inch = 2540.0;

int pixels(int hundredths_mm, int dpi) {
    // 21000 hundredths of a millimetre at 600 dpi is 4960.63, which rounds to 4961.
    return static_cast<int>(std::lround(hundredths_mm / hundredths_per_inch * dpi));
}

}  // namespace

int DeviceCaps::get(DeviceCap cap) const {
    switch (cap) {
        case DeviceCap::horzres:
            return printable_width;
        case DeviceCap::vertres:
            return printable_height;
        case DeviceCap::logpixelsx:
            return dpi_x;
        case DeviceCap::logpixelsy:
            return dpi_y;
        case DeviceCap::physicalwidth:
            return physical_width;
        case DeviceCap::physicalheight:
            return physical_height;
        case DeviceCap::physicaloffsetx:
            return offset_x;
        case DeviceCap::physicaloffsety:
            return offset_y;
    }
    return 0;
}

DeviceCaps device_caps(const MediaGeometry& media, int dpi_x, int dpi_y, bool landscape) {
    MediaGeometry page = media;
    if (landscape) {
        // Margins turn with the page. The resolutions are not swapped: dpi_x applies to the
        // horizontal axis of the page as turned.
        page = {.width = media.length,
                .length = media.width,
                .left = media.bottom,
                .right = media.top,
                .top = media.left,
                .bottom = media.right};
    }
    DeviceCaps caps;
    caps.dpi_x = dpi_x;
    caps.dpi_y = dpi_y;
    caps.physical_width = pixels(page.width, dpi_x);
    caps.physical_height = pixels(page.length, dpi_y);
    caps.offset_x = pixels(page.left, dpi_x);
    caps.offset_y = pixels(page.top, dpi_y);
    // Margins are subtracted before rounding, so this can differ by a pixel from the rounded width
    // less rounded margins.
    caps.printable_width = pixels(page.width - page.left - page.right, dpi_x);
    caps.printable_height = pixels(page.length - page.top - page.bottom, dpi_y);
    return caps;
}

}  // namespace platform
