// What the settings ask of the sheets beyond the pages themselves: a blank page ending each copy
// but the last when two-sided copies have an odd page count, and the half-turned orientations
// sent with the job.
#include <string>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"

namespace {

// The colour 20, 20, 20 is what received::find looks for below, so a change here must be repeated
// in that call.
constexpr solid_pdf::Page dark_page{100, 150, 20, 20, 20};

using SheetTurns = EngineTest;

// The printed total is pages × copies, plus copies − 1 blanks when the job is two-sided and the
// page count odd: 3 pages twice give 3 × 2 + 1 = 7, xxx-xxx, and 1 page three times gives 3 + 2 =
// 5, x-x-x. The last three cases each lack one condition and get no blanks.
TEST_F(SheetTurns, TwoSidedCopiesOfAnOddPageCountEachStartOnAFreshSheet) {
    struct Case {
        const char* sides;
        int pages;
        std::uint32_t copies;
        std::string drawn;  // page by page: 'x' drawn, '-' blank
    };
    const Case cases[] = {
        {"two-sided-long-edge", 1, 3, "x-x-x"},
        {"two-sided-short-edge", 3, 2, "xxx-xxx"},
        {"two-sided-long-edge", 2, 2, "xxxx"},
        {"two-sided-long-edge", 1, 1, "x"},
        {"one-sided", 1, 3, "xxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sides) + ", " + std::to_string(c.pages) + " pages, " +
                     std::to_string(c.copies) + " copies");
        const auto pdf = folder / ("pages-" + std::to_string(c.pages) + ".pdf");
        solid_pdf::write(pdf, std::vector<solid_pdf::Page>(c.pages, dark_page));
        auto request = request_for(test_printers::office, pdf);
        request.copies = c.copies;
        save_ticket(request, {{"sides", c.sides}});
        const received::Job job = print(request);
        const auto document = received::document(job.id);
        const auto pages =
            received::render(document, 20, 1, static_cast<int>(c.drawn.size()), folder.path());
        std::string drawn;
        for (const auto& page : pages)
            drawn += received::find(page, 20, 20, 20).empty() ? '-' : 'x';
        EXPECT_EQ(drawn, c.drawn);
        // Only as many pages as expected were rendered, so a surplus page would go unnoticed in
        // drawn; this count catches it.
        EXPECT_EQ(received::page_sizes(document).size(), c.drawn.size());
        EXPECT_NE(received::job_attributes(test_printers::office, job.id)
                      .find(std::string("sides (keyword) = ") + c.sides),
                  std::string::npos);
    }
}

// In IPP, 4 is landscape and 5 reverse-landscape, yet neither is sent as such: the page itself is
// laid across the sheet, and only the half turn goes to the printer, as reverse-portrait.
TEST_F(SheetTurns, ReverseOrientationsGiveTheSheetAHalfTurnAtThePrinter) {
    struct Case {
        const char* chosen;
        const char* sent;
        bool across;  // the page laid across the sheet
    };
    const Case cases[] = {{"3", "portrait", false},
                          {"4", "portrait", true},
                          {"5", "reverse-portrait", true},
                          {"6", "reverse-portrait", false}};
    const auto pdf = folder / "page.pdf";
    solid_pdf::write(pdf, {{60, 90, 20, 20, 20}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        auto request = request_for(test_printers::photo, pdf);
        save_ticket(request, {{"orientation-requested", c.chosen}});
        const received::Job job = print(request);
        EXPECT_NE(received::job_attributes(test_printers::photo, job.id)
                      .find(std::string("orientation-requested (enum) = ") + c.sent),
                  std::string::npos);
        const auto sheet = received::render(received::document(job.id), 20, 1, 1, folder.path());
        const auto box = received::find(sheet.front(), 20, 20, 20);
        // The page is 60 × 90 mm, so a box wider than high means it was laid across. A half turn
        // leaves the box the same shape, which is why the sent attribute is checked separately.
        EXPECT_EQ(box.width() > box.height(), c.across);
    }
}

}  // namespace
