// The document sink against the test printers: what the scheduler receives for each call, looked
// at in the scheduler itself and in the document it kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/cups_devmode.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "platform/worker_pool.hpp"
#include "support/received_jobs.hpp"
#include "support/temp_folder.hpp"

namespace {

struct Colour {
    std::uint8_t r, g, b;
};

constexpr Colour red{220, 30, 30};
constexpr Colour blue{30, 30, 220};

struct Bitmap {
    platform::BitmapInfoHeader header;
    std::vector<std::uint8_t> bits;
};

Bitmap solid(std::int32_t width, std::int32_t height, Colour colour) {
    Bitmap bitmap;
    bitmap.header.width = width;
    bitmap.header.height = -height;
    bitmap.bits.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < bitmap.bits.size(); i += 4) {
        bitmap.bits[i] = colour.b;
        bitmap.bits[i + 1] = colour.g;
        bitmap.bits[i + 2] = colour.r;
        bitmap.bits[i + 3] = 255;
    }
    return bitmap;
}

class CupsDocumentSink : public testing::Test {
  protected:
    void SetUp() override { received::use_rig(); }

    std::vector<std::uint8_t> default_settings(const std::string& queue) {
        auto handle = spooler->open(queue);
        EXPECT_TRUE(handle) << handle.error();
        std::vector<std::uint8_t> settings(platform::devmode::total_size);
        EXPECT_EQ((*handle)->default_settings(settings), platform::settings_answer::ok);
        return settings;
    }

    // The sink on a device context of these settings, by default the queue's own.
    std::unique_ptr<platform::DocumentSink> sink(const std::string& queue,
                                                 std::vector<std::uint8_t> settings = {}) {
        if (settings.empty())
            settings = default_settings(queue);
        context = spooler->create_dc(queue, settings);
        EXPECT_NE(context, nullptr);
        return sinks->open(queue, settings, *context, workers);
    }

    static int draw(platform::DocumentSink& sink, const platform::DeviceRect& at,
                    const Bitmap& bitmap) {
        return sink.stretch_dib_bits(at, bitmap.header, bitmap.bits);
    }

    testing_support::TempFolder folder;
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    std::unique_ptr<platform::DocumentSinks> sinks = platform::cups_document_sinks();
    std::unique_ptr<platform::DeviceContext> context;
    platform::WorkerPool workers;
};

TEST_F(CupsDocumentSink, PagesReachTheSchedulerAsOnePdfOfOneJob) {
    const auto before = received::jobs(test_printers::photo);
    auto document = sink(test_printers::photo);
    ASSERT_NE(document, nullptr);
    const int job = document->start_doc("CORVANTA Print");
    ASSERT_GT(job, 0);

    // The photo queue's sheet is 3600 × 4800 device pixels with 75 pixels of margin all round.
    ASSERT_EQ(document->start_page(), 1);
    EXPECT_EQ(document->set_stretch_blt_mode(platform::gdi::halftone),
              platform::gdi::black_on_white);
    EXPECT_EQ(draw(*document, {125, 125, 1000, 2000}, solid(50, 100, red)), 100);
    ASSERT_EQ(document->end_page(), 1);
    // Drawn across the printable area's left and top edges: clipped there.
    ASSERT_EQ(document->start_page(), 1);
    EXPECT_EQ(draw(*document, {-175, -100, 1000, 1100}, solid(10, 11, blue)), 11);
    ASSERT_EQ(document->end_page(), 1);
    ASSERT_EQ(document->end_doc(), 1);

    const auto after = received::jobs(test_printers::photo);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back().id, job);
    EXPECT_EQ(after.back().name, "CORVANTA Print");
    EXPECT_EQ(after.back().copies, 1);

    const auto pdf = received::document(job);
    const auto sizes = received::page_sizes(pdf);
    ASSERT_EQ(sizes.size(), 2u);
    for (const auto& size : sizes) {
        EXPECT_NEAR(size.width_pt, 432, 0.01);
        EXPECT_NEAR(size.height_pt, 576, 0.01);
    }
    // At 120 DPI one pixel is five device pixels.
    const auto pages = received::render(pdf, 120, 1, 2, folder.path());
    const auto first = received::find(pages[0], red.r, red.g, red.b);
    EXPECT_EQ(first.left, (75 + 125) / 5);
    EXPECT_EQ(first.top, (75 + 125) / 5);
    EXPECT_EQ(first.width(), 1000 / 5);
    EXPECT_EQ(first.height(), 2000 / 5);
    EXPECT_TRUE(received::find(pages[0], blue.r, blue.g, blue.b).empty());
    const auto second = received::find(pages[1], blue.r, blue.g, blue.b);
    EXPECT_EQ(second.left, 75 / 5);
    EXPECT_EQ(second.top, 75 / 5);
    EXPECT_EQ(second.right, (75 - 175 + 1000) / 5);
    EXPECT_EQ(second.bottom, (75 - 100 + 1100) / 5);
}

TEST_F(CupsDocumentSink, ALandscapePageIsTurnedOntoTheSheetAsItsDeviceContextSays) {
    auto defaults = default_settings(test_printers::photo);
    auto options = platform::decode_devmode(defaults);
    ASSERT_TRUE(options) << options.error();
    (*options)["media"] = "na_index-4x6_4x6in";
    (*options)["orientation-requested"] = "4";
    const auto landscape = platform::encode_devmode(
        {.driver_version = platform::devmode::read_u16(defaults, platform::devmode::driver_version),
         .color_choice = true,
         .options = *options});
    ASSERT_TRUE(landscape) << landscape.error();
    auto document = sink(test_printers::photo, *landscape);
    ASSERT_NE(document, nullptr);
    // Landscape 6 × 4 in: the sheet's 6.35 mm bottom margin (150 pixels) is the page's left one.
    ASSERT_EQ(context->device_caps(platform::DeviceCap::physicalwidth), 3600);
    ASSERT_EQ(context->device_caps(platform::DeviceCap::physicaloffsetx), 150);
    ASSERT_EQ(context->device_caps(platform::DeviceCap::physicaloffsety), 75);

    // A bitmap at the printable origin whose top 50 rows are red.
    Bitmap bitmap = solid(400, 200, blue);
    const Bitmap band = solid(400, 50, red);
    std::copy(band.bits.begin(), band.bits.end(), bitmap.bits.begin());
    const int job = document->start_doc("CORVANTA Print");
    ASSERT_GT(job, 0);
    ASSERT_EQ(document->start_page(), 1);
    EXPECT_EQ(draw(*document, {0, 0, 400, 200}, bitmap), 200);
    ASSERT_EQ(document->end_page(), 1);
    ASSERT_EQ(document->end_doc(), 1);

    const auto pdf = received::document(job);
    const auto sizes = received::page_sizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width_pt, 288, 0.01);
    EXPECT_NEAR(sizes[0].height_pt, 432, 0.01);
    EXPECT_NE(received::job_attributes(test_printers::photo, job)
                  .find("orientation-requested (enum) = portrait"),
              std::string::npos);
    // At 120 DPI, on the upright 2400 × 3600 sheet: the page's top runs along the sheet's left,
    // its left edge 150 pixels above the sheet's bottom.
    const auto sheet = received::render(pdf, 120, 1, 1, folder.path()).front();
    const auto top = received::find(sheet, red.r, red.g, red.b);
    EXPECT_EQ(top.left, 75 / 5);
    EXPECT_EQ(top.right, (75 + 50) / 5);
    EXPECT_EQ(top.top, (3600 - 150 - 400) / 5);
    EXPECT_EQ(top.bottom, (3600 - 150) / 5);
    const auto rest = received::find(sheet, blue.r, blue.g, blue.b);
    EXPECT_EQ(rest.left, (75 + 50) / 5);
    EXPECT_EQ(rest.right, (75 + 200) / 5);
}

TEST_F(CupsDocumentSink, IcmOffAsksThePrintSystemNotToCorrectColourAgain) {
    struct Case {
        int mode;
        bool calibration;
    };
    for (const Case& c : {Case{platform::gdi::icm_off, true}, Case{platform::gdi::icm_on, false}}) {
        SCOPED_TRACE(c.mode);
        auto document = sink(test_printers::photo);
        ASSERT_NE(document, nullptr);
        EXPECT_NE(document->set_icm_mode(c.mode), 0);
        const int job = document->start_doc("CORVANTA Print");
        ASSERT_GT(job, 0);
        EXPECT_EQ(document->abort_doc(), 1);
        const auto attributes = received::job_attributes(test_printers::photo, job);
        EXPECT_NE(attributes.find("print-scaling (keyword) = none"), std::string::npos)
            << attributes;
        EXPECT_EQ(attributes.find("cm-calibration (boolean) = true") != std::string::npos,
                  c.calibration)
            << attributes;
    }
}

TEST_F(CupsDocumentSink, AQueueThatRejectsJobsRefusesTheDocumentAndNoJobExists) {
    const auto before = received::jobs(test_printers::rejecting);
    auto document = sink(test_printers::rejecting);
    ASSERT_NE(document, nullptr);
    EXPECT_LE(document->start_doc("CORVANTA Print"), 0);
    EXPECT_EQ(document->start_page(), 0);
    EXPECT_EQ(received::jobs(test_printers::rejecting).size(), before.size());
}

TEST_F(CupsDocumentSink, AbortCancelsTheJobInTheScheduler) {
    auto document = sink(test_printers::photo);
    ASSERT_NE(document, nullptr);
    const int job = document->start_doc("CORVANTA Print");
    ASSERT_GT(job, 0);
    ASSERT_EQ(document->start_page(), 1);
    EXPECT_EQ(draw(*document, {0, 0, 100, 100}, solid(10, 10, red)), 10);
    EXPECT_EQ(document->abort_doc(), 1);
    EXPECT_EQ(document->end_doc(), 0);
    const auto jobs = received::jobs(test_printers::photo);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().id, job);
    EXPECT_EQ(jobs.back().state, "canceled");
}

TEST_F(CupsDocumentSink, ADocumentDroppedUnfinishedIsCancelled) {
    int job = 0;
    {
        auto document = sink(test_printers::photo);
        ASSERT_NE(document, nullptr);
        job = document->start_doc("CORVANTA Print");
        ASSERT_GT(job, 0);
        ASSERT_EQ(document->start_page(), 1);
    }
    const auto jobs = received::jobs(test_printers::photo);
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().id, job);
    EXPECT_EQ(jobs.back().state, "canceled");
}

TEST_F(CupsDocumentSink, CallsOutOfTheirOrderFailAndChangeNothing) {
    auto document = sink(test_printers::photo);
    ASSERT_NE(document, nullptr);
    const Bitmap bitmap = solid(4, 4, red);
    EXPECT_EQ(document->start_page(), 0);
    EXPECT_EQ(document->end_page(), 0);
    EXPECT_EQ(document->end_doc(), 0);
    EXPECT_EQ(document->abort_doc(), 0);
    EXPECT_EQ(draw(*document, {0, 0, 4, 4}, bitmap), platform::gdi::error);
    EXPECT_EQ(document->set_icm_mode(3), 0);

    const int job = document->start_doc("CORVANTA Print");
    ASSERT_GT(job, 0);
    EXPECT_EQ(document->set_icm_mode(platform::gdi::icm_off), 0);  // the job has its options
    EXPECT_EQ(document->start_doc("CORVANTA Print"), 0);
    EXPECT_EQ(draw(*document, {0, 0, 4, 4}, bitmap), platform::gdi::error);  // no page
    ASSERT_EQ(document->start_page(), 1);
    EXPECT_EQ(document->start_page(), 0);
    EXPECT_EQ(document->end_doc(), 0);  // a page is open

    struct Case {
        const char* what;
        platform::DeviceRect at;
        Bitmap bitmap;
    };
    Bitmap short_bits = bitmap;
    short_bits.bits.resize(short_bits.bits.size() - 1);
    Bitmap palette = bitmap;
    palette.header.bit_count = 8;
    Bitmap compressed = bitmap;
    compressed.header.compression = 3;
    const Case refused[] = {
        {"fewer bytes than pixels", {0, 0, 4, 4}, short_bits},
        {"8 bits per pixel", {0, 0, 4, 4}, palette},
        {"bit fields", {0, 0, 4, 4}, compressed},
        {"mirrored", {0, 0, -4, 4}, bitmap},
        {"empty", {0, 0, 4, 0}, bitmap},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(draw(*document, c.at, c.bitmap), platform::gdi::error);
    }
    EXPECT_EQ(document->end_page(), 1);
    EXPECT_EQ(document->abort_doc(), 1);
}

}  // namespace
