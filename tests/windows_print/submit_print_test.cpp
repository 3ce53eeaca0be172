// Printing through the engine onto the test printers: one job per print, its pages in order, each
// bitmap at its device rectangle, found by rendering what the scheduler received.
#include <string>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"
#include "support_imaging_fixtures.hpp"

namespace {

constexpr solid_pdf::Page red_page{100, 150, 220, 30, 30};
constexpr solid_pdf::Page blue_page{100, 150, 30, 30, 220};

using EnginePrint = EngineTest;

TEST_F(EnginePrint, TwoPagesTwiceAreOneJobOfFourSheetSizedPagesInOrder) {
    const auto pdf = folder / "two.pdf";
    solid_pdf::write(pdf, {red_page, blue_page});
    auto request = request_for(test_printers::photo, pdf);
    request.copies = 2;
    save_ticket(request);

    const received::Job job = print(request);
    EXPECT_EQ(job.name, "CORVANTA Print");
    EXPECT_EQ(job.copies, 1);
    const auto document = received::document(job.id);
    const auto sizes = received::page_sizes(document);
    ASSERT_EQ(sizes.size(), 4u);
    for (const auto& size : sizes) {
        EXPECT_NEAR(size.width_pt, 152.4 * 72 / 25.4, 0.01);
        EXPECT_NEAR(size.height_pt, 203.2 * 72 / 25.4, 0.01);
    }
    // At 60 DPI the colour in the middle tells the pages apart.
    const auto pages = received::render(document, 60, 1, 4, folder.path());
    const int expected_red[] = {220, 30, 220, 30};
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* middle = pages[i].at(pages[i].width / 2, pages[i].height / 2);
        EXPECT_NEAR(middle[2], expected_red[i], 40) << "page " << i + 1;
    }
}

TEST_F(EnginePrint, EachBitmapLiesAtItsDeviceRectangle) {
    // The photo queue: a 152.4 × 203.2 mm sheet, 3.175 mm printable margins, 600 DPI.
    struct Case {
        double offset_x_mm, offset_y_mm;
        int x, y;  // from the printable area's top-left corner
    };
    const Case cases[] = {{0, 0, 544, 553}, {10, -5, 780, 435}};
    const auto pdf = folder / "page.pdf";
    solid_pdf::write(pdf, {red_page});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset_x_mm) + ", " + std::to_string(c.offset_y_mm));
        auto request = request_for(test_printers::photo, pdf);
        request.offset_x_mm = c.offset_x_mm;
        request.offset_y_mm = c.offset_y_mm;
        save_ticket(request);
        const received::Job job = print(request);
        const auto sheet = received::render(received::document(job.id), 600, 1, 1, folder.path());
        const auto box = received::find(sheet.front(), red_page.r, red_page.g, red_page.b);
        EXPECT_EQ(box.left, 75 + c.x);
        EXPECT_EQ(box.top, 75 + c.y);
        EXPECT_EQ(box.width(), 2362);
        EXPECT_EQ(box.height(), 3543);
    }
}

TEST_F(EnginePrint, TheSchedulerHasTheFirstPageBeforeTheLastIsRendered) {
    // Pages 97.3 mm wide make images 1149 pixels wide, which tells this document from others the
    // scheduler may be receiving meanwhile.
    const solid_pdf::Page page{97.3, 150, 220, 30, 30};
    const auto pdf = folder / "three.pdf";
    solid_pdf::write(pdf, {page, page, page});
    auto request = request_for(test_printers::photo, pdf);
    save_ticket(request);
    // The scheduler writes a document it is still receiving to a file of its request folder.
    std::string received_before_last;
    sinks.script.before_page = [&](int page_number, int) {
        if (page_number != 3)
            return;
        const auto spool = test_printers::rig().root / "cupsd" / "spool";
        for (const auto& entry : std::filesystem::directory_iterator(spool)) {
            if (!entry.is_regular_file() || entry.path().filename().string().size() != 8)
                continue;
            std::string bytes = testing_support::read_file(entry.path());
            if (bytes.find("/Width 1149 ") != std::string::npos)
                received_before_last = std::move(bytes);
        }
    };
    print(request);
    // Each page's image object is followed by its page object.
    EXPECT_NE(received_before_last.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(received_before_last.find("/Type /Page "), std::string::npos);
}

TEST_F(EnginePrint, CopiesComeFromTheRequestOrElseTheTicket) {
    struct Case {
        std::optional<std::uint32_t> request_copies;
        std::string ticket_copies;
        std::size_t pages;
    };
    const Case cases[] = {{1, "3", 1}, {99, "1", 99}, {std::nullopt, "3", 3}};
    const auto pdf = folder / "small.pdf";
    solid_pdf::write(pdf, {{20, 20, 220, 30, 30}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        auto request = request_for(test_printers::photo, pdf);
        request.copies = c.request_copies;
        save_ticket(request, {{"copies", c.ticket_copies}});
        const received::Job job = print(request);
        EXPECT_EQ(job.copies, 1);
        EXPECT_EQ(received::page_sizes(received::document(job.id)).size(), c.pages);
    }
}

TEST_F(EnginePrint, CopiesOfAnImageRepeatItsOnePage) {
    const auto png = folder / "photo.png";
    imaging_fixtures::PngSpec spec(60, 90, 2, [](std::uint32_t) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 60; ++x)
            row.insert(row.end(), {30, 30, 220});
        return row;
    });
    spec.phys_per_unit = 600;  // 600 pixels a metre: 100 × 150 mm
    imaging_fixtures::write_png(png, spec);
    auto request = request_for(test_printers::photo, png);
    request.copies = 3;
    save_ticket(request);
    const received::Job job = print(request);
    const auto document = received::document(job.id);
    ASSERT_EQ(received::page_sizes(document).size(), 3u);
    const auto sheet = received::render(document, 600, 3, 3, folder.path());
    const auto box = received::find(sheet.front(), 30, 30, 220);
    EXPECT_EQ(box.left, 75 + 544);
    EXPECT_EQ(box.top, 75 + 553);
    EXPECT_EQ(box.width(), 2362);
    EXPECT_EQ(box.height(), 3543);
}

}  // namespace
