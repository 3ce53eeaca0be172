/*
 * Accepts a panel's summary only if it belongs to the expected printer and has usable paper sizes
 * and copies. The printer is compared first, so a foreign summary is reported as such whatever its
 * paper values are.
 */
#include "native/records/validate_summary.hpp"

#include <cmath>

namespace native {

Status validate_summary(const state::PrintSummary& summary, std::string_view printer_name) {
    if (summary.printer_name != printer_name) {
        return fail(
            "The native panel returned settings for a different printer. Your previous preset has "
            "been preserved.");
    }
    // Both tests matter: infinity passes `mm > 0`, and zero or a negative size passes isfinite.
    const auto usable = [](double mm) { return std::isfinite(mm) && mm > 0; };
    if (!usable(summary.paper_width_mm) || !usable(summary.paper_height_mm) ||
        summary.copies == 0) {
        return fail(
            "The native panel returned invalid paper settings. Your previous preset has been "
            "preserved.");
    }
    return {};
}

}  // namespace native
