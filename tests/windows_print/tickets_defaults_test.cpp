// Each test printer's default settings give the paper and summary the scheduler reports for it.
#include <gtest/gtest.h>

#include "cupsd_report.hpp"
#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"
#include "support/temp_folder.hpp"
#include "windows_print/device_context.hpp"
#include "windows_print/print_summary.hpp"
#include "windows_print/tickets.hpp"

namespace {

using testing_support::TempFolder;

// The paper name is written out by hand as the expected value, while the other figures come from
// the scheduler's report. GoogleTest also uses name as the test suffix, so it may hold only
// letters, digits and underscores.
struct Queue {
    std::string name;
    std::string paper_name;
};

// Members are constructed before SetUp runs, so the spooler object exists before rig() is called;
// the first printer is opened only in the test body.
class DefaultSettings : public testing::TestWithParam<Queue> {
  protected:
    void SetUp() override { test_printers::rig(); }
    TempFolder folder;
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
};

// Compares two routes to the same facts: the scheduler's own report, and the chain from open
// through ticket, dc and paper to summary, where each step needs the result of the one before.
TEST_P(DefaultSettings, MatchWhatTheSchedulerReports) {
    const auto& queue = GetParam();
    const auto reported = cupsd_report::defaults(folder.path(), queue.name);
    native::HelperRequest request;
    request.printer_name = queue.name;
    // Nothing is written at this path, so ticket() has no saved settings to load and has to fall
    // back on the printer's defaults.
    request.snapshot_path = (folder.path() / "never-saved.plist").string();

    auto handle = windows_print::open(*spooler, queue.name);
    ASSERT_TRUE(handle) << handle.error();
    const auto devmode = windows_print::ticket(request, *handle, false);
    ASSERT_TRUE(devmode) << devmode.error();
    const auto context = windows_print::dc(*spooler, queue.name, *devmode);
    ASSERT_TRUE(context) << context.error();
    const auto paper = windows_print::paper(*context);
    ASSERT_TRUE(paper) << paper.error();

    // GDI reports whole device pixels: within half a pixel of the scheduler's hundredths of mm.
    const double pixel = 25.4 / reported.dpi;
    EXPECT_EQ(paper->dpi_x, reported.dpi);
    EXPECT_EQ(paper->dpi_y, reported.dpi);
    // At 600 dpi a pixel is 25.4 / 600, about 0.0423 mm, so this allows about 0.0212 mm.
    EXPECT_NEAR(paper->width_mm, reported.width_mm, pixel / 2);
    EXPECT_NEAR(paper->height_mm, reported.height_mm, pixel / 2);
    EXPECT_NEAR(paper->printable_left_mm, reported.left_mm, pixel / 2);
    EXPECT_NEAR(paper->printable_top_mm, reported.top_mm, pixel / 2);
    // The right and bottom edges are measured from the sheet's left and top, while the report
    // gives margins. Sheet size and margin can each be off by half a pixel, hence a whole pixel
    // here.
    EXPECT_NEAR(paper->printable_right_mm, reported.width_mm - reported.right_mm, pixel);
    EXPECT_NEAR(paper->printable_bottom_mm, reported.height_mm - reported.bottom_mm, pixel);

    const auto summary =
        windows_print::summary(request, *devmode, paper->width_mm, paper->height_mm);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->paper_name, queue.paper_name);
    // Exact equality holds because summary() was given these very numbers.
    EXPECT_EQ(summary->paper_width_mm, paper->width_mm);
    EXPECT_EQ(summary->paper_height_mm, paper->height_mm);
    EXPECT_EQ(summary->orientation, "portrait");
    EXPECT_EQ(summary->copies, 1u);
    EXPECT_EQ(summary->printer_name, queue.name);
    EXPECT_EQ(summary->color_mode, reported.color_mode);
}

INSTANTIATE_TEST_SUITE_P(TestPrinters, DefaultSettings,
                         testing::Values(Queue{"photo", "6x8"}, Queue{"office", "A4"},
                                         Queue{"paused", "A4"}, Queue{"rejecting", "6x8"},
                                         Queue{"secured", "6x8"}),
                         [](const auto& info) { return info.param.name; });

// The example sheet of page submission: 152.4 x 203.2 mm with 3.175 mm margins at 600 dpi.
TEST(PhotoPaper, IsTheSixByEightSheetInWholeDevicePixels) {
    test_printers::rig();
    const auto spooler = platform::cups_spooler(nullptr);
    auto handle = windows_print::open(*spooler, test_printers::photo);
    ASSERT_TRUE(handle);
    const auto devmode = windows_print::default_mode(*handle);
    ASSERT_TRUE(devmode) << devmode.error();
    const auto context = windows_print::dc(*spooler, test_printers::photo, *devmode);
    ASSERT_TRUE(context);
    const auto paper = windows_print::paper(*context);
    ASSERT_TRUE(paper);
    // At 600 dpi the sheet is 3600 × 4800 pixels and each margin 75, all whole numbers, so no
    // rounding tolerance is needed. The far edges are 152.4 − 3.175 = 149.225 and 203.2 − 3.175 =
    // 200.025.
    EXPECT_DOUBLE_EQ(paper->width_mm, 152.4);
    EXPECT_DOUBLE_EQ(paper->height_mm, 203.2);
    EXPECT_DOUBLE_EQ(paper->printable_left_mm, 3.175);
    EXPECT_DOUBLE_EQ(paper->printable_top_mm, 3.175);
    EXPECT_DOUBLE_EQ(paper->printable_right_mm, 149.225);
    EXPECT_DOUBLE_EQ(paper->printable_bottom_mm, 200.025);
}

// Opening the pool succeeds; only the request for its default settings fails, so the error has to
// come from default_mode.
TEST(ClassDefaults, AreRefusedForAPoolWithoutPaper) {
    test_printers::rig();
    const auto spooler = platform::cups_spooler(nullptr);
    auto handle = windows_print::open(*spooler, test_printers::pool);
    ASSERT_TRUE(handle) << handle.error();
    const auto devmode = windows_print::default_mode(*handle);
    ASSERT_FALSE(devmode);
    EXPECT_EQ(devmode.error(), "Could not read the printer's default settings.");
}

// The failure comes from open itself. The code 0x0406 is IPP's client-error-not-found, so the text
// passes on the print system's answer.
TEST(OpenPrinter, FailsForAnUnknownNameWithTheSystemText) {
    test_printers::rig();
    const auto spooler = platform::cups_spooler(nullptr);
    const auto handle = windows_print::open(*spooler, "no-such-queue");
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error(), "The printer or class does not exist. (0x00000406)");
}

}  // namespace
