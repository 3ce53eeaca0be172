/*
 * Creates a printer's device context from checked DEVMODE bytes, then turns the pixel measures it
 * reports into a sheet in millimetres.
 */
#include "windows_print/device_context.hpp"

#include "windows_print/devmode.hpp"

namespace windows_print {

Result<Dc> dc(platform::Spooler& spooler, const std::string& printer_name,
              std::span<const std::uint8_t> devmode) {
    // Only the verdict counts here: the view is dropped, and malformed settings fail before the
    // driver sees them.
    TRY(dm(devmode));
    auto context = spooler.create_dc(printer_name, devmode);
    if (!context)
        return fail("The printer driver could not create a print context.");
    return Dc(std::move(context));
}

Result<Paper> paper(const Dc& context) {
    using Cap = platform::DeviceCap;
    const auto caps = [&](Cap cap) {
        return static_cast<double>(context.context().device_caps(cap));
    };
    const double dpi_x = caps(Cap::logpixelsx);
    const double dpi_y = caps(Cap::logpixelsy);
    if (!(dpi_x > 0 && dpi_y > 0))
        return fail("The printer driver did not report its resolution.");
    // Pixels / dpi gives inches, and 25.4 mm make an inch: 4960 pixels at 600 dpi are about 209.97
    // mm.
    const double width = caps(Cap::physicalwidth) * 25.4 / dpi_x;
    const double height = caps(Cap::physicalheight) * 25.4 / dpi_y;
    if (!(width > 0 && height > 0)) {
        return fail("The printer driver did not report its physical paper size.");
    }
    // Offsets run from the sheet's edge to the printable area; horzres and vertres are that area's
    // extent, hence the added offset for right and bottom.
    const double left = caps(Cap::physicaloffsetx) * 25.4 / dpi_x;
    const double top = caps(Cap::physicaloffsety) * 25.4 / dpi_y;
    return Paper{
        .width_mm = width,
        .height_mm = height,
        .printable_left_mm = left,
        .printable_top_mm = top,
        .printable_right_mm = caps(Cap::horzres) * 25.4 / dpi_x + left,
        .printable_bottom_mm = caps(Cap::vertres) * 25.4 / dpi_y + top,
        .dpi_x = dpi_x,
        .dpi_y = dpi_y,
    };
}

}  // namespace windows_print
