// The DEVMODE check, the summary of DEVMODE bytes and the sheet geometry of device capabilities.
#include <gtest/gtest.h>

#include "platform/cups_device_caps.hpp"
#include "platform/cups_devmode.hpp"
#include "support/german_locale.hpp"
#include "support/temp_folder.hpp"
#include "support/test_spooler.hpp"
#include "windows_print/device_context.hpp"
#include "windows_print/devmode.hpp"
#include "windows_print/print_summary.hpp"

namespace {

namespace layout = platform::devmode;
using Bytes = std::vector<std::uint8_t>;

// Zero bytes of any length with the two size fields set freely, so that length, size and extra can
// contradict each other.
Bytes devmode_of(std::size_t length, std::uint16_t size, std::uint16_t extra) {
    Bytes bytes(length, 0);
    // In the Windows DEVMODE layout the two 16-bit fields end at byte 72. A shorter buffer has no
    // room for them and stays all zero, as in the row of length 0.
    if (length >= 72) {
        layout::write_u16(bytes, layout::size, size);
        layout::write_u16(bytes, layout::driver_extra, extra);
    }
    return bytes;
}

// Length comes first: 219 bytes with size 219 add up, yet are incomplete, and so is one byte more
// than 1 MiB. After that, size must be at least 220 and the sum must fit: 219 + 81 makes 300 but
// is refused for its size.
TEST(DevmodeCheck, RefusesWrongLengthsThenWrongDimensions) {
    struct Case {
        std::size_t length;
        std::uint16_t size, extra;
        std::string expected;
    };
    const std::string incomplete = "The saved driver settings are incomplete.";
    const std::string dimensions = "The saved driver ticket has invalid dimensions.";
    const Case cases[] = {
        {0, 0, 0, incomplete},
        {219, 219, 0, incomplete},
        {220, 220, 0, ""},
        // 220 + 80 makes 300; 220 + 60 or 220 + 70 does not.
        {300, 220, 80, ""},
        {300, 220, 60, dimensions},
        {300, 220, 70, dimensions},
        {300, 219, 81, dimensions},
        {300, 300, 0, ""},
        {300, 0, 300, dimensions},
        {1024 * 1024 + 1, 220, 0, incomplete},
    };
    for (const auto& c : cases) {
        const auto bytes = devmode_of(c.length, c.size, c.extra);
        const auto view = windows_print::dm(bytes);
        // An accepted DEVMODE counts as the empty text, so one comparison serves both outcomes.
        EXPECT_EQ(view ? "" : view.error(), c.expected)
            << c.length << " " << c.size << " " << c.extra;
    }
}

// Builds the smallest valid DEVMODE, 220 bytes without a driver part. Copies is signed but stored
// as 16 bits: -4 becomes 65532 and has to be read back as signed.
Bytes summary_devmode(std::uint32_t fields, std::uint16_t orientation, std::int16_t copies,
                      std::uint16_t color, std::vector<std::uint16_t> form_name) {
    Bytes bytes = devmode_of(220, 220, 0);
    layout::write_u32(bytes, layout::fields, fields);
    layout::write_u16(bytes, layout::orientation, orientation);
    layout::write_u16(bytes, layout::copies, static_cast<std::uint16_t>(copies));
    layout::write_u16(bytes, layout::color, color);
    for (std::size_t i = 0; i < form_name.size(); ++i) {
        // Two bytes for each UTF-16 unit. Units that are not given stay zero, so a short name is
        // followed by NULs.
        layout::write_u16(bytes, layout::form_name + 2 * i, form_name[i]);
    }
    return bytes;
}

// For plain names. Rows with NULs or lone surrogates list their units as numbers, since a u""
// literal cannot hold half a surrogate pair.
std::vector<std::uint16_t> units(std::u16string_view text) {
    return {text.begin(), text.end()};
}

TEST(PrintSummary, FollowsTheDevmodeFields) {
    struct Case {
        Bytes devmode;
        std::string paper_name, orientation;
        std::uint32_t copies;
        // Empty when the color bit is missing from fields, even if the color member holds a value.
        std::optional<std::string> color_mode;
    };
    // The bit decides about color alone; orientation and copies are read without theirs. With it,
    // 1 is monochrome, while 2 and even 7 are color. Orientation 2 is landscape and the unknown 3
    // is portrait. Copies of 0 or -4 become 1. In the name, NULs at both ends go but an inner one
    // stays, and each lone surrogate turns into U+FFFD.
    const auto color = layout::dm_color;
    // clang-format off
    const Case cases[] = {
        {summary_devmode(color, 1, 1, 2, units(u"A4")), "A4", "portrait", 1, "color"},
        {summary_devmode(color, 2, 3, 1, units(u"Letter")), "Letter", "landscape", 3, "monochrome"},
        {summary_devmode(0, 1, 0, 1, units(u"A4")), "A4", "portrait", 1, std::nullopt},
        {summary_devmode(0, 3, -4, 1, {0, 0, 'A', '5', 0, 'x'}), std::string("A5\0x", 4), "portrait", 1, std::nullopt},
        {summary_devmode(color, 1, 99, 7, {0xD800, 'B', 0xDC00}), "\uFFFDB\uFFFD", "portrait", 99, "color"},
        {summary_devmode(0, 1, 2, 0, {0xD83D, 0xDDA8}), "\U0001F5A8", "portrait", 2, std::nullopt},
        // Only NUL units: the size in inches.
        {summary_devmode(0, 1, 1, 0, {}), "8.27 \u00d7 11.69 in", "portrait", 1, std::nullopt},
    };
    // clang-format on
    native::HelperRequest request;
    request.printer_name = "Printer";
    for (const auto& c : cases) {
        // The size comes from the caller and not from the bytes: 210 / 25.4 gives 8.27 and 297 /
        // 25.4 gives 11.69 for the row without a name.
        const auto summary = windows_print::summary(request, c.devmode, 210, 297);
        ASSERT_TRUE(summary) << summary.error();
        EXPECT_EQ(summary->paper_name, c.paper_name);
        EXPECT_EQ(summary->paper_width_mm, 210);
        EXPECT_EQ(summary->paper_height_mm, 297);
        EXPECT_EQ(summary->orientation, c.orientation);
        EXPECT_EQ(summary->copies, c.copies);
        EXPECT_EQ(summary->printer_name, "Printer");
        EXPECT_EQ(summary->color_mode, c.color_mode);
    }
}

TEST(PrintSummary, NamesALetterSheetWithoutFormInInches) {
    native::HelperRequest request;
    const auto summary =
        windows_print::summary(request, summary_devmode(0, 1, 1, 0, {}), 215.9, 279.4);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->paper_name, "8.50 \u00d7 11.00 in");
}

TEST(PrintSummary, WritesTheInchesWithAPointInADecimalCommaLocale) {
    const testing_support::TempFolder folder;
    // Declared after the folder it works in, so it is destroyed first.
    const testing_support::GermanLocale german(folder.path());
    // Without the locale in force the test would pass without showing anything, so its absence is
    // a failure. Formatting that follows the locale would write 8,50.
    ASSERT_TRUE(german.active()) << "localedef could not make de_DE.UTF-8";
    const auto summary = windows_print::summary({}, summary_devmode(0, 1, 1, 0, {}), 215.9, 279.4);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->paper_name, "8.50 \u00d7 11.00 in");
}

TEST(PrintSummary, RefusesBytesThatAreNoDevmode) {
    native::HelperRequest request;
    // The summary runs the same DEVMODE check before it reads any member.
    EXPECT_EQ(windows_print::summary(request, Bytes(219), 1, 1).error(),
              "The saved driver settings are incomplete.");
}

// Capabilities are in device pixels: resolution, physical size, offset, printable size, each as x
// and y. Right and bottom are offset plus printable size: (75 + 3450) / 600 * 25.4 = 149.225 mm.
// The second row has 300 by 600 dpi, so mixing up the axes would show. Zero and negative values
// are refused.
TEST(SheetGeometry, IsReadFromTheDeviceCapabilitiesWithoutRounding) {
    struct Case {
        platform::DeviceCaps caps;
        std::string expected;
        windows_print::Paper paper;
    };
    // clang-format off
    const Case cases[] = {
        {{600, 600, 3600, 4800, 75, 75, 3450, 4650}, "", {152.4, 203.2, 3.175, 3.175, 149.225, 200.025, 600, 600}},
        {{300, 600, 2480, 7016, 50, 100, 2380, 6816}, "", {2480 * 25.4 / 300, 7016 * 25.4 / 600, 50 * 25.4 / 300, 100 * 25.4 / 600, 2380 * 25.4 / 300 + 50 * 25.4 / 300, 6816 * 25.4 / 600 + 100 * 25.4 / 600, 300, 600}},
        {{0, 600, 1, 1, 0, 0, 1, 1}, "The printer driver did not report its resolution.", {}},
        {{600, -1, 1, 1, 0, 0, 1, 1}, "The printer driver did not report its resolution.", {}},
        {{600, 600, 0, 1, 0, 0, 1, 1}, "The printer driver did not report its physical paper size.", {}},
        {{600, 600, 1, -5, 0, 0, 1, 1}, "The printer driver did not report its physical paper size.", {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        fake::Spooler spooler;
        spooler.device_caps = c.caps;
        // Succeeds for the bad rows too: unusable capabilities are found when the paper is
        // measured, not when the context is made.
        const auto context = windows_print::dc(spooler, "P", fake::devmode());
        ASSERT_TRUE(context);
        const auto paper = windows_print::paper(*context);
        if (!c.expected.empty()) {
            ASSERT_FALSE(paper);
            EXPECT_EQ(paper.error(), c.expected);
            continue;
        }
        ASSERT_TRUE(paper) << paper.error();
        EXPECT_DOUBLE_EQ(paper->width_mm, c.paper.width_mm);
        EXPECT_DOUBLE_EQ(paper->height_mm, c.paper.height_mm);
        EXPECT_DOUBLE_EQ(paper->printable_left_mm, c.paper.printable_left_mm);
        EXPECT_DOUBLE_EQ(paper->printable_top_mm, c.paper.printable_top_mm);
        EXPECT_DOUBLE_EQ(paper->printable_right_mm, c.paper.printable_right_mm);
        EXPECT_DOUBLE_EQ(paper->printable_bottom_mm, c.paper.printable_bottom_mm);
        EXPECT_EQ(paper->dpi_x, c.paper.dpi_x);
        EXPECT_EQ(paper->dpi_y, c.paper.dpi_y);
    }
}

TEST(DeviceContext, IsRefusedForBytesThatAreNoDevmodeOrThatTheDriverRefuses) {
    fake::Spooler spooler;
    // With capabilities present, the fake would give a context, so the refusal comes from the 100
    // bytes.
    spooler.device_caps = platform::DeviceCaps{};
    EXPECT_EQ(windows_print::dc(spooler, "P", Bytes(100)).error(),
              "The saved driver settings are incomplete.");
    // Now the bytes are valid and the fake has no capabilities to give, which stands for a driver
    // that refuses.
    spooler.device_caps.reset();
    EXPECT_EQ(windows_print::dc(spooler, "P", fake::devmode()).error(),
              "The printer driver could not create a print context.");
}

}  // namespace
