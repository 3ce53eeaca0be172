#include "calibration/checked_document.hpp"

namespace calibration {

Status checked_document(const native::DocumentInfo& document) {
    if (document.page_count != 1) {
        return fail(
            "Choose a one-page template for calibration. Export one page from a multi-page PDF "
            "first.");
    }
    // A measurement without a sheet says nothing about the fit, which is no better than a misfit.
    if (document.fits != true) {
        return fail(
            "This template does not fit the saved paper size. Check the paper and template before "
            "printing.");
    }
    return {};
}

}  // namespace calibration
