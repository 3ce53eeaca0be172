/*
 * Resolves a sizing mode to the Target that the converters fit pages into. An explicit width is
 * answered without touching the spooler. The other modes go through preset_sheet, which reads the
 * printer's paper and returns either its full size or its symmetric printable area.
 */
#include "windows_source_sizing/target.hpp"

#include "windows_print/device_context.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/tickets.hpp"

namespace windows_print::source_sizing {
namespace {

// The paper of the preset's printer with its saved driver settings; the device context and the
// printer are released before this returns.
Result<Paper> preset_paper(platform::Spooler& spooler, const native::HelperRequest& preset) {
    // The identity is recomputed from the printer name and compared before the printer is opened,
    // so a mismatched preset opens nothing.
    if (printer_id(preset.printer_name) != preset.printer_id) {
        return fail("The Windows printer identity does not match this preset.");
    }
    const Handle printer = TRY(open(spooler, preset.printer_name));
    const auto settings = TRY(ticket(preset, printer, true));
    const Dc context = TRY(dc(spooler, preset.printer_name, settings));
    return paper(context);
}

Result<SheetSize> preset_sheet(platform::Spooler& spooler, std::string_view mode,
                               const native::HelperRequest& preset) {
    const Paper sheet = TRY(preset_paper(spooler, preset));
    // The full paper ignores the preset's scale and offsets; they matter only for the printable
    // area.
    if (mode == "paper")
        return SheetSize{sheet.width_mm, sheet.height_mm};
    return symmetric_printable(sheet, preset.scale_percent, preset.offset_x_mm, preset.offset_y_mm);
}

}  // namespace

Result<Target> target(platform::Spooler& spooler, std::string_view mode,
                      std::optional<double> width_mm,
                      const std::optional<native::HelperRequest>& preset) {
    if (mode == "width") {
        if (!width_mm)
            return fail("Choose the width of the whole sheet.");
        // Sizing a 1 x 1 source serves as a range check on the width; the result is dropped.
        TRY(sheet_size(1, 1, *width_mm, std::nullopt));
        return Target{*width_mm, std::nullopt};
    }
    if (mode != "paper" && mode != "printable") {
        return fail("Choose paper, printable area, or an explicit sheet width.");
    }
    if (!preset)
        return fail("Choose a saved printer preset first.");
    const SheetSize sheet = TRY(preset_sheet(spooler, mode, *preset));
    // The same check for both sides. A preset scale can push a printable area out of range: an
    // extent of 210 mm at 10 percent becomes 2099.8 mm and is refused.
    TRY(sheet_size(1, 1, sheet.width_mm, sheet.height_mm));
    return Target{sheet.width_mm, sheet.height_mm};
}

}  // namespace windows_print::source_sizing
