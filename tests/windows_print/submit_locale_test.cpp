// Printing and previewing in a decimal-comma locale, as a German user's window does once GTK has
// taken the user's locale: what reaches the printer and the preview are PDFs that check clean and
// keep the sheet's size.
#include <cstdlib>
#include <string>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"
#include "support/german_locale.hpp"

namespace {

constexpr solid_pdf::Page green_page{100, 150, 30, 200, 30};
// The photo queue's sheet, 152.4 × 203.2 mm.
constexpr double photo_width_pt = 432;
constexpr double photo_height_pt = 576;

// qpdf --check exits 0 only for a file without errors or warnings.
bool checks_clean(const std::filesystem::path& pdf) {
    return std::system(("qpdf --check '" + pdf.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

class GermanUser : public EngineTest {};

TEST_F(GermanUser, PrintsAndPreviewsPdfsThatCheckCleanAtTheSheetSize) {
    const auto pdf = folder / "page.pdf";
    solid_pdf::write(pdf, {green_page});
    auto request = request_for(test_printers::photo, pdf);
    request.output_path = (folder / "preview.pdf").string();
    save_ticket(request);
    const std::size_t jobs_before = received::jobs(request.printer_name).size();
    {
        const testing_support::GermanLocale german(folder / "locales");
        ASSERT_TRUE(german.active()) << "localedef could not make de_DE.UTF-8";
        const auto printed = run("print", request);
        ASSERT_TRUE(printed) << printed.error();
        const auto previewed = run("preview", request);
        ASSERT_TRUE(previewed) << previewed.error();
    }
    const auto jobs = received::jobs(request.printer_name);
    ASSERT_EQ(jobs.size(), jobs_before + 1);
    const auto document = received::document(jobs.back().id);

    for (const auto& written : {document, std::filesystem::path(*request.output_path)}) {
        SCOPED_TRACE(written.string());
        EXPECT_TRUE(checks_clean(written));
        const auto sizes = received::page_sizes(written);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NEAR(sizes[0].width_pt, photo_width_pt, 0.01);
        EXPECT_NEAR(sizes[0].height_pt, photo_height_pt, 0.01);
    }
    const auto sheet = received::render(document, 30, 1, 1, folder.path());
    const auto box = received::find(sheet.front(), green_page.r, green_page.g, green_page.b);
    EXPECT_FALSE(box.empty()) << "the page's picture is on the sheet";
}

}  // namespace
