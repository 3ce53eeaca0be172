/*
 * Checks the two gates that native replies pass before their values are used: one for document
 * measurements, one for the print summary returned by the settings panel. Both are driven by
 * tables in which an empty expected text means acceptance and any other text is the exact error.
 * Each table mixes accepted and refused values, so a gate that became too strict would show up as
 * well as one that became too lax. A separate test shows that an accepted document comes through
 * unaltered.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "json/record.hpp"
#include "native/records/require_document.hpp"
#include "native/records/validate_summary.hpp"

namespace {

// NaN compares false with every number, so a check written as "width <= 0" would let it through.
// The tables include it for that reason.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
const std::string no_document = "The native print component did not return document measurements.";
const std::string invalid_document =
    "The native print component returned invalid document measurements.";

// The page count is given apart from the list of pages, so that a case can make the two disagree.
native::DocumentInfo document_of(std::uint64_t page_count, std::vector<native::PageInfo> pages) {
    native::DocumentInfo document;
    document.format = "PDF";
    document.page_count = page_count;
    document.pages = std::move(pages);
    return document;
}

TEST(RequireDocument, RefusesMeasurementsNoLaterStepCouldUse) {
    // The four numbers are width, height, scaled width and scaled height, in millimetres. The
    // cases below spoil one of them at a time.
    const native::PageInfo a4{210, 297, 210, 297};
    // A document is accepted when it has at least one page, the count equals the number of pages,
    // and all four sizes of every page are finite and above zero. Count 0 with no pages agrees
    // with itself and is still refused. Negative zero counts as zero, and the bad second page
    // shows that checking stops at no earlier page. There is no lower limit: 1e-9 passes.
    struct Case {
        const char* name;
        std::optional<native::DocumentInfo> document;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"no document", std::nullopt, no_document},
        {"page count 2 with one page", document_of(2, {a4}), invalid_document},
        {"page count 0 and no pages", document_of(0, {}), invalid_document},
        {"page count 1 and two pages", document_of(1, {a4, a4}), invalid_document},
        {"scaled width 0", document_of(1, {{210, 297, 0, 297}}), invalid_document},
        {"scaled width NaN", document_of(1, {{210, 297, nan, 297}}), invalid_document},
        {"negative width", document_of(1, {{-210, 297, 210, 297}}), invalid_document},
        {"infinite height", document_of(1, {{210, infinity, 210, 297}}), invalid_document},
        {"second page bad", document_of(2, {a4, {210, 297, 210, -0.0}}), invalid_document},
        {"usable", document_of(2, {a4, {1e-9, 1e-9, 1e-9, 1e-9}}), ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        native::HelperResponse response;
        response.ok = true;
        response.document = c.document;
        const auto result = native::require_document(response);
        // An accepted document is turned into the empty text, so that a single comparison covers
        // both outcomes.
        EXPECT_EQ(result.ok() ? "" : result.error(), c.expected) << c.name;
    }
}

TEST(RequireDocument, PassesTheDocumentUnchanged) {
    native::HelperResponse response;
    response.ok = false;  // not looked at
    response.error = "ignored";
    response.document = document_of(1, {{100, 100, 150, 150}});
    // A document that does not fit its paper still passes: require_document judges whether the
    // measurements are usable, not whether the print is a good one.
    response.document->fits = false;
    response.document->dpi_x = 72;
    // Written out before the response is moved from, since its document may not be read
    // afterwards. Comparing the JSON text covers every written field at once.
    const std::string before = json::to_compact(*response.document);
    const auto document = native::require_document(std::move(response));
    ASSERT_TRUE(document.ok()) << document.error();
    EXPECT_EQ(json::to_compact(*document), before);
}

TEST(ValidateSummary, PaperAndPrinterChecks) {
    const std::string other_printer =
        "The native panel returned settings for a different printer. Your previous preset has been "
        "preserved.";
    const std::string invalid_paper =
        "The native panel returned invalid paper settings. Your previous preset has been "
        "preserved.";
    const state::PrintSummary good{"A4", 210, 297, "portrait", 1, "Office Printer", "color"};
    // Changes a copy of the good summary, so each case differs from it only in what its lambda
    // touches and no case affects the next.
    auto with = [&](auto change) {
        state::PrintSummary summary = good;
        change(summary);
        return summary;
    };
    struct Case {
        const char* name;
        state::PrintSummary summary;
        std::string expected;
    };
    // The printer name has to match "Office Printer" to the letter, including case and blanks, and
    // is judged first: with printer "Lab" and 0 copies the printer error is the one reported.
    // After that copies, width and height must be above zero and the sizes finite. The paper name
    // and colour mode are free to be empty or absent.
    const Case cases[] = {
        {"same printer", good, ""},
        {"empty paper name", with([](auto& s) { s.paper_name = ""; }), ""},
        {"no colour mode", with([](auto& s) { s.color_mode.reset(); }), ""},
        {"letter case differs", with([](auto& s) { s.printer_name = "office printer"; }),
         other_printer},
        {"trailing blank", with([](auto& s) { s.printer_name = "Office Printer "; }),
         other_printer},
        {"other printer wins over bad paper", with([](auto& s) {
             s.printer_name = "Lab";
             s.copies = 0;
         }),
         other_printer},
        {"copies 0", with([](auto& s) { s.copies = 0; }), invalid_paper},
        {"width 0", with([](auto& s) { s.paper_width_mm = 0; }), invalid_paper},
        {"negative height", with([](auto& s) { s.paper_height_mm = -297; }), invalid_paper},
        {"NaN width", with([](auto& s) { s.paper_width_mm = nan; }), invalid_paper},
        {"infinite height", with([](auto& s) { s.paper_height_mm = infinity; }), invalid_paper},
    };
    for (const Case& c : cases) {
        const Status status = native::validate_summary(c.summary, "Office Printer");
        EXPECT_EQ(status.ok() ? "" : status.error(), c.expected) << c.name;
    }
}

}  // namespace
