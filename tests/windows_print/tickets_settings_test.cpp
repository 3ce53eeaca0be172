// The settings dialog of the test printers with scripted answers: OK writes the ticket last, Cancel
// and every failure leave the old ticket byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "json/tree.hpp"
#include "platform/crypto_base64.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/cups_devmode.hpp"
#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"
#include "scripted_dialog.hpp"
#include "support/temp_folder.hpp"
#include "windows_print/settings_dialog.hpp"
#include "windows_print/tickets.hpp"

namespace {

using testing_support::TempFolder;

// Test and spooler share one scripted dialog: a test queues answers before run() and afterwards
// reads in asked what the dialog was shown.
class SettingsDialog : public testing::Test {
  protected:
    void SetUp() override {
        test_printers::rig();
        request.printer_name = test_printers::photo;
        request.printer_id = windows_print::printer_id(test_printers::photo);
        request.snapshot_path = (folder.path() / "snapshot-1.plist").string();
    }
    Result<json::Tree> run() { return windows_print::settings(*spooler, request); }
    // Makes the old ticket through a real OK, so it is one the loader accepts. This uses up one
    // answer and leaves one entry in asked. A failed ASSERT ends this helper, not the test that
    // called it.
    void save_old_ticket() {
        dialog->answers.push_back(scripted::ok({{"media", "na_index-4x6-ext_6x8in"}}));
        ASSERT_TRUE(run());
        old_ticket = testing_support::read_file(request.snapshot_path);
        old_time = std::filesystem::last_write_time(request.snapshot_path);
    }
    // Needs save_old_ticket first. The write time shows a rewrite even with equal bytes, and the
    // count of one shows that no temporary file stays beside the ticket.
    void expect_old_ticket_kept() {
        EXPECT_EQ(testing_support::read_file(request.snapshot_path), old_ticket);
        EXPECT_EQ(std::filesystem::last_write_time(request.snapshot_path), old_time);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }

    TempFolder folder;
    // Declared before the spooler, whose initializer takes it.
    std::shared_ptr<scripted::Dialog> dialog = std::make_shared<scripted::Dialog>();
    std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(dialog);
    native::HelperRequest request;
    std::string old_ticket;
    std::filesystem::file_time_type old_time;
};

TEST_F(SettingsDialog, OkWritesTheTicketAndAnswersItsSummary) {
    // Orientation 4 is landscape in IPP. The 4 x 6 inch sheet is turned by it, so the summary has
    // the width 6 * 25.4 = 152.4 mm and the height 4 * 25.4 = 101.6 mm, while the paper name stays
    // 4x6.
    dialog->answers.push_back(scripted::ok({{"media", "na_index-4x6_4x6in"},
                                            {"orientation-requested", "4"},
                                            {"copies", "2"},
                                            {"print-color-mode", "monochrome"}}));
    const auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["ok"], true);
    // After OK the key is absent, not false.
    EXPECT_FALSE(answer->contains("cancelled"));
    const auto& summary = (*answer)["summary"];
    EXPECT_EQ(summary["paperName"], "4x6");
    EXPECT_NEAR(summary["paperWidthMm"].get<double>(), 152.4, 0.05);
    EXPECT_NEAR(summary["paperHeightMm"].get<double>(), 101.6, 0.05);
    EXPECT_EQ(summary["orientation"], "landscape");
    EXPECT_EQ(summary["copies"], 2);
    EXPECT_EQ(summary["printerName"], "photo");
    EXPECT_EQ(summary["colorMode"], "monochrome");

    const auto text = testing_support::read_file(request.snapshot_path);
    const auto saved = json::from_text<windows_print::Ticket>(text);
    ASSERT_TRUE(saved) << saved.error();
    // Reading the file and writing it again gives the same text, so it holds nothing beyond the
    // ticket's own fields and no extra spaces.
    EXPECT_EQ(text, json::to_compact(*saved));
    EXPECT_EQ(text.rfind("{\"version\":1,\"printer\":\"photo\",\"driver\":\"Corvanta Test Photo "
                         "600\",\"devmode\":\"",
                         0),
              0u);
    const auto bytes = platform::base64_decode(saved->devmode);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(saved->sha256, platform::sha256_hex(*bytes));
    // The dialog's answer names no scale, yet the ticket states 100 percent. The bit in fields
    // matters as much as the value, since a DEVMODE member counts only when its bit is set.
    EXPECT_EQ(platform::devmode::read_u16(*bytes, platform::devmode::scale), 100);
    EXPECT_NE(platform::devmode::read_u32(*bytes, platform::devmode::fields) &
                  platform::devmode::dm_scale,
              0u);

    // The saved ticket is what output then prints with.
    auto handle = windows_print::open(*spooler, test_printers::photo);
    ASSERT_TRUE(handle);
    // Loading with required true rules out the defaults as the source, so the bytes must come from
    // the file just written.
    const auto loaded = windows_print::ticket(request, *handle, true);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, *bytes);
}

TEST_F(SettingsDialog, StartsFromTheSavedTicket) {
    save_old_ticket();
    dialog->answers.push_back(scripted::cancel());
    ASSERT_TRUE(run());
    // Entry 0 belongs to save_old_ticket and entry 1 to the cancelled run, whose options were
    // filled from the ticket on disk.
    ASSERT_EQ(dialog->asked.size(), 2u);
    EXPECT_EQ(dialog->asked[1].printer, "photo");
    EXPECT_EQ(dialog->asked[1].options.at("media"), "na_index-4x6-ext_6x8in");
    EXPECT_EQ(dialog->asked[1].media.size(), 2u);
}

TEST_F(SettingsDialog, CancelLeavesTheOldTicketByteForByte) {
    save_old_ticket();
    dialog->answers.push_back(scripted::cancel());
    const auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    // Cancel is a success: ok stays true, cancelled is added and there is no summary. The keys
    // come out in alphabetical order.
    EXPECT_EQ(json::dump_compact(*answer), R"({"cancelled":true,"ok":true})");
    expect_old_ticket_kept();
}

TEST_F(SettingsDialog, CancelWithoutATicketWritesNone) {
    dialog->answers.push_back(scripted::cancel());
    ASSERT_TRUE(run());
    EXPECT_FALSE(std::filesystem::exists(request.snapshot_path));
}

TEST_F(SettingsDialog, FailuresLeaveTheOldTicketByteForByte) {
    // The first row fails in the dialog itself. The second is confirmed with zero copies, which
    // cannot become driver settings, and gives the same text.
    struct Case {
        scripted::Answer answer;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {scripted::failure("the dialog broke"), "The printer driver could not save settings. Previous settings were preserved."},
        {scripted::ok({{"copies", "0"}}), "The printer driver could not save settings. Previous settings were preserved."},
        // Confirmed, but the paper is not one the printer has: found only when the sheet is
        // measured, before anything is written.
        {scripted::ok({{"media", "na_letter_8.5x11in"}}), "The printer driver could not create a print context."},
    };
    // clang-format on
    save_old_ticket();
    // The old ticket is saved once for all rows, so each one also runs after the failures before
    // it. One answer is queued for each run.
    for (const auto& c : cases) {
        dialog->answers.push_back(c.answer);
        const auto answer = run();
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.expected);
        expect_old_ticket_kept();
    }
}

TEST_F(SettingsDialog, ADamagedTicketIsReplacedByTheDefaults) {
    // Valid JSON but no complete ticket. The loader would refuse it; the dialog starts from the
    // driver's defaults instead, so that a user can replace a bad file.
    std::ofstream(request.snapshot_path) << "{\"version\":1}";
    // OK without any option changed, so what gets saved is the defaults.
    dialog->answers.push_back(scripted::ok({}));
    const auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(dialog->asked.at(0).options.at("media"), "na_index-4x6-ext_6x8in");
    EXPECT_EQ((*answer)["summary"]["paperName"], "6x8");
    auto handle = windows_print::open(*spooler, test_printers::photo);
    ASSERT_TRUE(handle);
    // The file that was no ticket before now loads even when one is required.
    EXPECT_TRUE(windows_print::ticket(request, *handle, true));
}

TEST_F(SettingsDialog, OfAnUnknownPrinterFailsWithTheOpenText) {
    // Set after SetUp, so only the name is unknown. Opening the printer comes before the dialog,
    // hence nothing was asked.
    request.printer_name = "no-such-queue";
    const auto answer = run();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "The printer or class does not exist. (0x00000406)");
    EXPECT_TRUE(dialog->asked.empty());
}

}  // namespace
