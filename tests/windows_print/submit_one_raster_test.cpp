// A print holds one page raster at a time: while the printer takes a page's picture, nothing draws
// the next page, into that picture or into another one, and every picture it takes is the page's
// own, rendered alone. The next page starts only once the printer is done with this one.
#include <malloc.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine_fixture.hpp"
#include "platform/poppler_document.hpp"
#include "platform/system_allocator.hpp"
#include "support_imaging_fixtures.hpp"

namespace {

// Long enough for a page of a few hundred thousand pixels to be drawn many times over.
constexpr auto while_the_printer_takes_it = std::chrono::milliseconds(40);

// 140 × 190 mm pages at 300 DPI.
constexpr std::uint32_t page_width = 1654;
constexpr std::uint32_t page_height = 2244;
constexpr double page_raster_bytes = double{page_width} * page_height * 4;

// Bytes the program has allocated: with the allocator bounded as start-up bounds it, one heap
// holds every allocation of every thread.
double in_use() {
    return static_cast<double>(mallinfo2().uordblks);
}

class OneRaster : public EngineTest {
  protected:
    void SetUp() override {
        platform::bound_allocator();
        EngineTest::SetUp();
    }
};

TEST_F(OneRaster, NoPageIsDrawnWhileThePrinterTakesTheOneBeforeIt) {
    const auto pdf = folder / "pages.pdf";
    imaging_fixtures::cairo_pdf(pdf, 4, 140 * 72 / 25.4, 190 * 72 / 25.4);
    auto request = request_for(test_printers::photo, pdf);
    request.copies = 2;
    save_ticket(request);
    print(request);  // the renderer's one-time set-up and its caches stay out of the count

    // Every page as it looks rendered alone, at the size the print renders it.
    auto alone = platform::PdfDocument::open(pdf);
    ASSERT_TRUE(alone) << alone.error();
    std::vector<std::vector<std::uint8_t>> pages;
    for (std::size_t i = 0; i < 4; ++i) {
        auto page = alone->render_page(i, page_width, page_height);
        ASSERT_TRUE(page) << page.error();
        pages.push_back(std::move(page).take());
    }

    std::vector<std::uint8_t> taken;
    int drawn = 0;
    bool drawing = false;
    const double before_the_print = in_use();
    double most = 0;
    // A copy of the picture is kept here: counted as the test's, not the print's.
    const auto print_holds = [&] { return in_use() - before_the_print - page_raster_bytes; };
    sinks.script.before_bits = [&](std::span<const std::uint8_t> bits) {
        EXPECT_FALSE(drawing) << "two pictures at once";
        drawing = true;
        taken.assign(bits.begin(), bits.end());
        std::this_thread::sleep_for(while_the_printer_takes_it);
        EXPECT_TRUE(std::ranges::equal(bits, taken)) << "page " << drawn + 1 << " changed";
        EXPECT_TRUE(std::ranges::equal(bits, pages.at(static_cast<std::size_t>(drawn) % 4)))
            << "page " << drawn + 1 << " is not the page alone";
        most = std::max(most, print_holds());
    };
    sinks.script.after_bits = [&](std::span<const std::uint8_t> bits) {
        std::this_thread::sleep_for(while_the_printer_takes_it);
        EXPECT_TRUE(std::ranges::equal(bits, taken)) << "page " << drawn + 1 << " drawn over";
        most = std::max(most, print_holds());
        drawing = false;
        ++drawn;
    };
    print(request);
    EXPECT_EQ(drawn, 8);
#if !defined(__SANITIZE_ADDRESS__)  // its allocator keeps its own books
    // One raster and what the job keeps beside it (compressed rows, its threads' buffers, the
    // renderer's caches) come to less than 1.5; a second raster would make it more than 2.
    EXPECT_LT(most, 2 * page_raster_bytes)
        << "the print held " << most / page_raster_bytes << " page rasters";
#endif
}

}  // namespace
