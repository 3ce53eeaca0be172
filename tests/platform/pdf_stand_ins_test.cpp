/*
 * Checks page sizes, rendering and page units of PDF files. Most inputs are small PDFs built here,
 * whose pages differ only in the boxes and entries given by the test; two more come from the
 * installed CUPS packages. Sizes and pixels go through PdfDocument, while the user unit of each
 * page is read separately through qpdf. Pages are counted from 0, and input that cannot be used
 * must come back as an error text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <thread>

#include "platform/poppler_document.hpp"
#include "platform/qpdf_page_units.hpp"
#include "support/pdf_file.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

// A PDF with one page per media box; each page paints its left half green.
std::filesystem::path write_pdf(const std::filesystem::path& path,
                                const std::vector<std::string>& page_extras) {
    // Object numbers are positions plus one, so the catalog is 1 and the page tree 2. The tree
    // stays empty until the page numbers are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (const std::string& extra : page_extras) {
        // Each page takes two numbers, its own and the next one for its content: the first page is
        // 3 with content 4, the second 5 with content 6.
        const std::size_t page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R " + extra + " /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
        // The green rectangle is 50 by 100 units, which is the left half only for a page of 100 by
        // 100.
        const std::string content = "0 1 0 rg 0 0 50 100 re f";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_extras.size()) + " >>";
    std::ofstream(path, std::ios::binary) << testing_support::pdf_file(objects);
    return path;
}

TEST(PopplerDocument, ReportsDisplayedPageSizesInDeviceIndependentPixels) {
    TempFolder temp;
    const auto path = write_pdf(
        temp / "boxes.pdf",
        {"/MediaBox [0 0 100 100]", "/MediaBox [0 0 200 100] /Rotate 90",
         "/MediaBox [0 0 200 100] /CropBox [10 10 110 60]", "/MediaBox [0 0 100 100] /UserUnit 3"});
    auto document = platform::PdfDocument::open(path);
    ASSERT_TRUE(document) << document.error();
    ASSERT_EQ(document->page_count(), 4u);
    struct Expected {
        float width, height;
    };
    // Points become pixels by 96 / 72, so 100 gives 133.33. The rotated page swaps its sides, the
    // crop box of 100 by 50 replaces the media box, and a UserUnit of 3 does not change the size.
    const Expected expected[] = {{133.333333f, 133.333333f},
                                 {133.333333f, 266.666667f},
                                 {133.333333f, 66.666667f},
                                 {133.333333f, 133.333333f}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto size = document->page_size(i);
        ASSERT_TRUE(size) << size.error();
        EXPECT_FLOAT_EQ(size->width, expected[i].width);
        EXPECT_FLOAT_EQ(size->height, expected[i].height);
    }
    // Four pages have the indexes 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(document->page_size(4));
}

TEST(PopplerDocument, MeasuresAPageWithoutAreaAsTheRendererRefusesIt) {
    TempFolder temp;
    // The crop box lies wholly outside the media box, so nothing of the page is left to show. The
    // document still opens; the error belongs to the page.
    const auto path =
        write_pdf(temp / "no-area.pdf", {"/MediaBox [0 0 100 100] /CropBox [200 200 300 300]"});
    auto document = platform::PdfDocument::open(path);
    ASSERT_TRUE(document) << document.error();
    const auto size = document->page_size(0);
    ASSERT_FALSE(size);
    EXPECT_EQ(size.error(), "The PDF page has no area (0x8007000D)");
}

// Debian's CUPS test page (embedded fonts) and a banner of cups-filters whose Helvetica is not
// embedded, so fontconfig finds a substitute: real text, rendered as the sanitizer builds run it.
TEST(PopplerDocument, RendersShippedTextPages) {
    for (const char* shipped :
         {"/usr/share/cups/data/default-testpage.pdf", "/usr/share/cups/data/confidential.pdf"}) {
        SCOPED_TRACE(shipped);
        auto document = platform::PdfDocument::open(shipped);
        ASSERT_TRUE(document) << document.error();
        const auto size = document->page_size(0);
        ASSERT_TRUE(size) << size.error();
        // Half the page size is enough to see text; the cast drops any fraction.
        const auto width = static_cast<std::uint32_t>(size->width / 2);
        const auto height = static_cast<std::uint32_t>(size->height / 2);
        const auto pixels = document->render_page(0, width, height);
        ASSERT_TRUE(pixels) << pixels.error();
        // Counts pixels whose blue, green and red are all below 100, so a page that comes out
        // blank or without its text fails.
        std::size_t dark = 0;
        for (std::size_t at = 0; at < pixels->size(); at += 4)
            dark += (*pixels)[at] < 100 && (*pixels)[at + 1] < 100 && (*pixels)[at + 2] < 100;
        EXPECT_GT(dark, 500u) << "the page's text is drawn";
    }
}

TEST(PopplerDocument, RendersTheWholePageAtExactlyTheRequestedPixels) {
    TempFolder temp;
    const auto path = write_pdf(temp / "half.pdf", {"/MediaBox [0 0 100 100]"});
    auto document = platform::PdfDocument::open(path);
    ASSERT_TRUE(document) << document.error();
    // 101 by 37 does not have the proportions of the square page, so the page must be stretched to
    // fill both sides exactly.
    auto pixels = document->render_page(0, 101, 37);
    ASSERT_TRUE(pixels) << pixels.error();
    ASSERT_EQ(pixels->size(), 101u * 37 * 4);
    auto bgra = [&](std::size_t x, std::size_t y) {
        const std::uint8_t* p = &(*pixels)[(y * 101 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // The green half ends near x = 50, so columns 10 and 90 are far enough from the edge not to
    // depend on its smoothing.
    EXPECT_EQ(bgra(10, 18), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(bgra(90, 18), (std::vector<int>{255, 255, 255, 255}));
    // A picture without width is refused, not returned as an empty buffer.
    EXPECT_FALSE(document->render_page(0, 0, 10));
}

TEST(PopplerDocument, RendersSeparateDocumentsOnSeparateThreads) {
    TempFolder temp;
    const auto path = write_pdf(temp / "page.pdf", {"/MediaBox [0 0 100 100]"});
    // All slots exist before the threads start and each thread writes only its own, so no lock is
    // needed.
    std::vector<std::vector<std::uint8_t>> results(8);
    {
        // The jthreads join when this block ends, so the results are complete before they are read
        // below.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i) {
            threads.emplace_back([&, i] {
                auto document = platform::PdfDocument::open(path);
                // A thread that could not open the document leaves its slot empty, which the size
                // check after the join reports on the test's own thread.
                if (document)
                    results[i] = document->render_page(0, 300, 300).value();
            });
        }
    }
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), 300u * 300 * 4);
        EXPECT_EQ(result, results[0]);
    }
}

TEST(PopplerDocument, RefusesWhatIsNotAPdf) {
    TempFolder temp;
    std::ofstream(temp / "text.pdf") << "hello";
    auto document = platform::PdfDocument::open(temp / "text.pdf");
    ASSERT_FALSE(document);
    // Only the start is compared, so what follows this sentence may vary.
    EXPECT_TRUE(document.error().starts_with("The PDF file is damaged or cannot be read"));
}

TEST(QpdfPageUnits, ReadsEachPagesOwnUserUnit) {
    TempFolder temp;
    const auto path =
        write_pdf(temp / "units.pdf",
                  {"/MediaBox [0 0 10 10]", "/MediaBox [0 0 10 10] /UserUnit 2.5",
                   "/MediaBox [0 0 10 10] /UserUnit 7", "/MediaBox [0 0 10 10] /UserUnit [1]"});
    auto units = platform::qpdf_page_user_units(path);
    ASSERT_TRUE(units) << units.error();
    ASSERT_EQ(units->size(), 4u);
    // A page without the entry has the default unit of 1.
    EXPECT_EQ((*units)[0].value(), 1.0f);
    EXPECT_EQ((*units)[1].value(), 2.5f);
    EXPECT_EQ((*units)[2].value(), 7.0f);
    // The array is no number, so this page gets an error of its own while the other three keep
    // their values.
    ASSERT_FALSE((*units)[3]);
    EXPECT_EQ((*units)[3].error(),
              "/UserUnit: operation for number attempted on object of type array");

    std::ofstream(temp / "text.pdf") << "hello";
    auto refused = platform::qpdf_page_user_units(temp / "text.pdf");
    ASSERT_FALSE(refused);
    // When the whole file cannot be read, the call itself fails, and its message must say which
    // file it was.
    EXPECT_NE(refused.error().find("text.pdf"), std::string::npos) << refused.error();
}

}  // namespace
