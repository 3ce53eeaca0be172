/*
 * Checks how target() turns a mode, an optional width and an optional preset into a sheet size or
 * an error text. Width mode uses the number alone, while the paper and printable modes read the
 * fake printer through the preset's saved ticket. The spooler's count of open calls shows which
 * answers are reached without touching a printer.
 */
#include "windows_source_sizing/target.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "support/temp_folder.hpp"
#include "support_spooler.hpp"

namespace windows_print::source_sizing {
namespace {

// Both limits, 1 and 2000, belong to the valid range. NaN has its own case because every ordered
// comparison with it is false, so a check written as "below 1 or above 2000" would let it through.
TEST(Target, WidthModeTakesTheWidthAloneAndIgnoresThePreset) {
    struct Case {
        const char* name;
        std::optional<double> width;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"smallest width", 1, ""},
        {"largest width", 2000, ""},
        {"ordinary width", 100, ""},
        {"no width", std::nullopt, "Choose the width of the whole sheet."},
        {"width below 1", 0.5, "Enter a sheet size between 1 and 2000 mm."},
        {"width above 2000", 2000.01, "Enter a sheet size between 1 and 2000 mm."},
        {"width not a number", std::numeric_limits<double>::quiet_NaN(), "Enter a sheet size between 1 and 2000 mm."},
    };
    // clang-format on
    testing_support::TempFolder folder;
    fake::Spooler spooler = sizing_test::sizing_spooler();
    // A usable preset is passed on purpose: the result must still hold the width alone, with no
    // height taken from the paper.
    const auto preset = sizing_test::preset_request(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheet = target(spooler, "width", c.width, preset);
        if (!c.error.empty()) {
            ASSERT_FALSE(sheet);
            EXPECT_EQ(sheet.error(), c.error);
            continue;
        }
        ASSERT_TRUE(sheet) << sheet.error();
        EXPECT_EQ(sheet->width_mm, *c.width);
        EXPECT_FALSE(sheet->height_mm);
    }
    // Checked after the loop, so it covers the accepted and the refused widths together.
    EXPECT_EQ(spooler.calls.open, 0);
}

// Modes are matched exactly, with case and trailing spaces counting. The width is valid and the
// preset is missing, yet the error names the mode, so the mode is judged before the preset.
TEST(Target, RefusesAModeSpelledOtherwise) {
    fake::Spooler spooler = sizing_test::sizing_spooler();
    for (const char* mode : {"Width", "PAPER", "printable ", "", "page"}) {
        SCOPED_TRACE(mode);
        const auto sheet = target(spooler, mode, 100, std::nullopt);
        ASSERT_FALSE(sheet);
        EXPECT_EQ(sheet.error(), "Choose paper, printable area, or an explicit sheet width.");
    }
}

TEST(Target, PresetModesNeedAPresetBeforeAnyPrinterIsOpened) {
    fake::Spooler spooler = sizing_test::sizing_spooler();
    for (const char* mode : {"paper", "printable"}) {
        // The width of 100 would be enough in width mode; here it does not stand in for the
        // missing preset.
        const auto sheet = target(spooler, mode, 100, std::nullopt);
        ASSERT_FALSE(sheet);
        EXPECT_EQ(sheet.error(), "Choose a saved printer preset first.");
    }
    EXPECT_EQ(spooler.calls.open, 0);
}

TEST(Target, RefusesAPresetWhosePrinterIdIsNotItsPrinters) {
    testing_support::TempFolder folder;
    fake::Spooler spooler = sizing_test::sizing_spooler();
    auto preset = sizing_test::preset_request(folder.path());
    // Picks a letter that differs from the one already there, so the ID changes whatever it was.
    // The printer name stays valid, which leaves the mismatch as the reason for the refusal.
    preset.printer_id[4] = preset.printer_id[4] == 'a' ? 'b' : 'a';
    const auto sheet = target(spooler, "paper", std::nullopt, preset);
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.error(), "The Windows printer identity does not match this preset.");
    EXPECT_EQ(spooler.calls.open, 0);
}

TEST(Target, PaperModeTakesTheWholePaperOfThePresetsSettings) {
    testing_support::TempFolder folder;
    fake::Spooler spooler = sizing_test::sizing_spooler();
    const auto sheet =
        target(spooler, "paper", std::nullopt, sizing_test::preset_request(folder.path()));
    ASSERT_TRUE(sheet) << sheet.error();
    // The printer reports 2100 × 2970 pixels of 0.1 mm. The tolerance allows for rounding when
    // they are turned back into millimetres.
    EXPECT_NEAR(sheet->width_mm, 210, 1e-9);
    ASSERT_TRUE(sheet->height_mm);
    EXPECT_NEAR(*sheet->height_mm, 297, 1e-9);
}

// The area is symmetric about the paper's centre, so the tighter side counts twice. Across, half
// the paper is 105 mm, less the 5 mm margin and the 10 mm offset, which leaves 90. Dividing by the
// scale of 50 % gives the size before the printer preset shrinks it.
TEST(Target, PrintableModeTakesTheSymmetricAreaAtThePresetsCalibration) {
    testing_support::TempFolder folder;
    fake::Spooler spooler = sizing_test::sizing_spooler();
    auto preset = sizing_test::preset_request(folder.path());
    preset.scale_percent = 50;
    preset.offset_x_mm = 10;
    const auto sheet = target(spooler, "printable", std::nullopt, preset);
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_NEAR(sheet->width_mm, 359.96, 1e-9);  // (2 × 90 − 0.02) ÷ 0.5
    // No offset is set for the height: 148.5 − 5 = 143.5, and (2 × 143.5 − 0.02) ÷ 0.5 = 573.96.
    EXPECT_NEAR(*sheet->height_mm, 573.96, 1e-9);
}

TEST(Target, PassesTheErrorsOfThePrinterAndItsSettingsOn) {
    testing_support::TempFolder folder;
    fake::Spooler spooler = sizing_test::sizing_spooler();
    auto preset = sizing_test::preset_request(folder.path());
    preset.snapshot_path = (folder / "missing.plist").string();
    const auto unsaved = target(spooler, "paper", std::nullopt, preset);
    ASSERT_FALSE(unsaved);
    EXPECT_EQ(unsaved.error(), "Save Printer settings before output.");

    preset.scale_percent = 5;
    // The ticket has to be readable again, or the missing settings could be reported instead of
    // the calibration. The scale of 5 set above is what gets refused.
    preset.snapshot_path = sizing_test::preset_request(folder.path()).snapshot_path;
    const auto uncalibrated = target(spooler, "printable", std::nullopt, preset);
    ASSERT_FALSE(uncalibrated);
    EXPECT_EQ(uncalibrated.error(), "Choose a preset with valid calibration size and offsets.");
}

TEST(Target, RefusesAPaperLargerThanTheLargestSheet) {
    testing_support::TempFolder folder;
    fake::Spooler spooler = sizing_test::sizing_spooler();
    // 300000 hundredths are 3000 mm, above the limit of 2000. A size read from a printer gets the
    // same error as a typed width.
    spooler.device_caps = sizing_test::caps_of({300000, 29700, 0, 0, 0, 0});  // 3 m wide
    const auto sheet =
        target(spooler, "paper", std::nullopt, sizing_test::preset_request(folder.path()));
    ASSERT_FALSE(sheet);
    EXPECT_EQ(sheet.error(), "Enter a sheet size between 1 and 2000 mm.");
}

}  // namespace
}  // namespace windows_print::source_sizing
