/*
 * Hands over the document of a reply only if later steps can calculate with it. A missing document
 * and an unusable one fail with different texts.
 */
#include "native/records/require_document.hpp"

#include <cmath>

namespace native {
namespace {

// The isfinite test is needed because infinity is also greater than zero. A scaled length can
// become zero or infinite even when the measured one is sound.
bool usable_length(double mm) {
    return std::isfinite(mm) && mm > 0;
}

bool usable_page(const PageInfo& page) {
    return usable_length(page.width_mm) && usable_length(page.height_mm) &&
           usable_length(page.scaled_width_mm) && usable_length(page.scaled_height_mm);
}

}  // namespace

Result<DocumentInfo> require_document(HelperResponse response) {
    if (!response.document) {
        return fail("The native print component did not return document measurements.");
    }
    DocumentInfo& document = *response.document;
    // A count of 2 with one listed page is refused, as is an empty document.
    bool usable = document.page_count != 0 && document.page_count == document.pages.size();
    for (const PageInfo& page : document.pages)
        usable = usable && usable_page(page);
    if (!usable)
        return fail("The native print component returned invalid document measurements.");
    return std::move(document);
}

}  // namespace native
