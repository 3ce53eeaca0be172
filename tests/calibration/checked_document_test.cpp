/*
 * Runs calibration::checked_document over a table of page counts and fit results and compares its
 * answer or error text. The row with two pages and no fit shows that the page count is judged
 * first, and the last row that an absent fit result is refused like a negative one.
 */
#include "calibration/checked_document.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string one_page =
    "Choose a one-page template for calibration. Export one page from a multi-page PDF first.";
const std::string no_fit =
    "This template does not fit the saved paper size. Check the paper and template before "
    "printing.";

TEST(CheckedDocument, AcceptsOnlyOnePageThatFits) {
    struct Case {
        std::uint64_t page_count;
        std::optional<bool> fits;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {1, true, "ok"},
        {2, true, one_page},
        {0, true, one_page},
        {2, false, one_page},
        {1, false, no_fit},
        {1, std::nullopt, no_fit},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.page_count) + " pages, fits " +
                     (row.fits ? (*row.fits ? "true" : "false") : "absent"));
        native::DocumentInfo document;
        document.format = "PDF";
        document.page_count = row.page_count;
        // Keeps the page list as long as the stated count; with 0 it is empty.
        document.pages.resize(row.page_count, native::PageInfo{210, 297, 210, 297});
        document.fits = row.fits;
        const Status checked = calibration::checked_document(document);
        // A success has no text of its own, so "ok" stands for it in the table.
        EXPECT_EQ(checked ? "ok" : checked.error(), row.expected);
    }
}

}  // namespace
