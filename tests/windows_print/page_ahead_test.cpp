// Pages rendered one ahead on their own thread come in printing order with the pixels of
// rendering each page where it is needed, and a page that cannot be rendered fails in its turn.
#include "windows_print/page_ahead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support_imaging_fixtures.hpp"

namespace {

using imaging_fixtures::TempFolder;

native::DocumentInfo three_pages() {
    native::DocumentInfo info;
    info.page_count = 3;
    for (double width : {50.0, 60.0, 70.0})
        info.pages.push_back({width, 90, width, 90});
    return info;
}

struct Case {
    std::string name;
    bool second_open_fails;  // the renderer thread then has no document and the caller renders
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PageAheadTest : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        imaging_fixtures::cairo_pdf(pdf, 3, 200, 300);
        auto opened = platform::PdfDocument::open(pdf);
        ASSERT_TRUE(opened) << opened.error();
        document.emplace(std::move(opened).take());
        // Pages alone come from a document of their own: the renderer draws over its own picture.
        auto other = platform::PdfDocument::open(pdf);
        ASSERT_TRUE(other) << other.error();
        reference.emplace(std::move(other).take());
        if (GetParam().second_open_fails)
            std::filesystem::remove(pdf);
    }

    std::vector<std::uint8_t> alone(std::size_t index, const native::DocumentInfo& info) {
        const auto& page = info.pages.at(index);
        const auto made = windows_print::pdf_page_pixels(*reference, index, page.scaled_width_mm,
                                                         page.scaled_height_mm, 300,
                                                         windows_print::print_longest_edge);
        EXPECT_TRUE(made) << made.error();
        if (!made)
            return {};
        return {made->bytes().begin(), made->bytes().end()};
    }

    TempFolder folder;
    std::filesystem::path pdf = folder.path() / "three.pdf";
    std::optional<platform::PdfDocument> document;
    std::optional<platform::PdfDocument> reference;
};

TEST_P(PageAheadTest, TwoCopiesComeInPrintingOrderWithThePixelsOfEachPageAlone) {
    const native::DocumentInfo info = three_pages();
    windows_print::PageAhead ahead(*document, info, 6);
    for (std::size_t sequence = 0; sequence < 6; ++sequence) {
        SCOPED_TRACE(sequence);
        auto next = ahead.next();
        ASSERT_TRUE(next) << next.error();
        const double width_mm = info.pages[sequence % 3].scaled_width_mm;
        EXPECT_EQ(next->width, static_cast<std::uint32_t>(width_mm * 300 / 25.4 + 0.5));
        EXPECT_EQ(next->height, 1063u);  // 90 mm
        EXPECT_TRUE(std::ranges::equal(next->pixels, alone(sequence % 3, info)));
        // The caller converts in place; the pages after it must not see that.
        std::ranges::fill(next->pixels, 0);
    }
}

TEST_P(PageAheadTest, APageThatCannotBeRenderedFailsInItsTurn) {
    native::DocumentInfo info = three_pages();
    info.pages[1].scaled_width_mm = 9000;  // beyond the raster limit at 300 DPI
    info.pages[1].scaled_height_mm = 9000;
    windows_print::PageAhead ahead(*document, info, 3);
    auto first = ahead.next();
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(std::ranges::equal(first->pixels, alone(0, info)));
    auto second = ahead.next();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "This page exceeds the safe 300 DPI raster limit.");
}

INSTANTIATE_TEST_SUITE_P(Renderers, PageAheadTest,
                         testing::Values(Case{"OwnThread", false}, Case{"Caller", true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
