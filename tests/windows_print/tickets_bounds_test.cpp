// Sizes a driver reports are bounded before anything is allocated or asked for: settings to 1 MiB,
// printer information to 16 MiB (spooler double).
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/test_spooler.hpp"
#include "windows_print/settings_dialog.hpp"
#include "windows_print/tickets.hpp"

namespace {

using testing_support::TempFolder;

// Signed like the settings sizes below, where a driver can also answer -1.
constexpr long mebibyte = 1024 * 1024;

// Gives one printer that works, so a test changes just the answer it is about. Each call returns a
// separate spooler, and its call counters start afresh.
fake::Spooler one_printer() {
    fake::Spooler spooler;
    spooler.installed.push_back(
        {.info = {.printer_name = "P", .driver_name = "Driver"}, .defaults = fake::devmode()});
    return spooler;
}

// The cases sit on both sides of each limit: 1 MiB is still read, one byte more is not. The call
// counter shows whether a refusal came before the read or after it, which the error text alone
// would not prove.
TEST(DefaultSettingsSize, IsBoundedBeforeTheSettingsAreRead) {
    struct Case {
        long size;
        bool read;
        std::string expected;  // empty: the defaults
    };
    const Case cases[] = {
        {-1, false, "The driver did not supply valid settings."},
        {219, false, "The driver did not supply valid settings."},
        {static_cast<long>(platform::devmode::total_size), true, ""},
        // Accepted as a size; such a buffer cannot hold consistent dimensions.
        {mebibyte, true, "The saved driver ticket has invalid dimensions."},
        {mebibyte + 1, false, "The driver did not supply valid settings."},
    };
    for (const auto& c : cases) {
        auto spooler = one_printer();
        // Changes only the size the driver claims; the defaults behind it stay valid, so a refusal
        // is due to the size.
        spooler.installed[0].settings_size = c.size;
        auto handle = windows_print::open(spooler, "P");
        ASSERT_TRUE(handle);
        const auto defaults = windows_print::default_mode(*handle);
        EXPECT_EQ(spooler.calls.default_settings, c.read ? 1 : 0) << c.size;
        if (c.expected.empty()) {
            ASSERT_TRUE(defaults) << defaults.error();
            EXPECT_EQ(*defaults, fake::devmode());
        } else {
            ASSERT_FALSE(defaults) << c.size;
            EXPECT_EQ(defaults.error(), c.expected);
        }
    }
}

// Separates a driver that reports failure from one that reports success without filling the
// buffer. Both go through the same open handle, so the second call has to see the changed answers.
TEST(DefaultSettings, ThatTheDriverCannotGiveFail) {
    auto spooler = one_printer();
    spooler.installed[0].default_answer = platform::settings_answer::failed;
    auto handle = windows_print::open(spooler, "P");
    ASSERT_TRUE(handle);
    EXPECT_EQ(windows_print::default_mode(*handle).error(),
              "Could not read the printer's default settings.");
    // A driver that answers OK but leaves the buffer zero-filled gives no valid dimensions.
    spooler.installed[0].default_answer = platform::settings_answer::ok;
    spooler.installed[0].defaults.clear();
    EXPECT_EQ(windows_print::default_mode(*handle).error(),
              "The saved driver ticket has invalid dimensions.");
}

TEST(SettingsDialogSize, IsBoundedBeforeTheDialogIsShown) {
    struct Case {
        long size;
        bool shown;
    };
    for (const auto& [size, shown] :
         {Case{0, false}, Case{mebibyte + 1, false},
          Case{static_cast<long>(platform::devmode::total_size), true}}) {
        TempFolder folder;
        auto spooler = one_printer();
        // The sizes are handed out in turn. The first is good, so the size under test arrives at
        // the later query, whose refusal has a message of its own.
        spooler.installed[0].next_settings_sizes = {
            static_cast<long>(platform::devmode::total_size), size};
        // Cancelling ends the dialog without new settings, and settings() still counts that as
        // success, so the shown case expects an answer and not an error.
        spooler.installed[0].prompt_answer = platform::settings_answer::cancel;
        native::HelperRequest request;
        request.printer_name = "P";
        // The folder is new and empty, so there is no saved ticket at this path.
        request.snapshot_path = (folder.path() / "t.plist").string();
        const auto answer = windows_print::settings(spooler, request);
        EXPECT_EQ(spooler.calls.prompt_settings, shown ? 1 : 0) << size;
        if (shown) {
            EXPECT_TRUE(answer) << answer.error();
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), "The driver did not supply a valid ticket size.");
        }
    }
}

TEST(DriverNameSize, IsBoundedBeforeTheInformationIsRead) {
    struct Case {
        std::size_t size;
        bool read;
    };
    // Zero is refused as well as anything above 16 MiB; 1 byte and exactly 16 MiB are the
    // outermost sizes still read.
    for (const auto [size, read] : {Case{0, false}, Case{1, true}, Case{16 * 1024 * 1024, true},
                                    Case{16 * 1024 * 1024 + 1, false}}) {
        auto spooler = one_printer();
        spooler.installed[0].info_size = size;
        auto handle = windows_print::open(spooler, "P");
        ASSERT_TRUE(handle);
        const auto driver = windows_print::driver(*handle);
        EXPECT_EQ(spooler.calls.info, read ? 1 : 0) << size;
        // Puts the name or the error into one string, so a single comparison covers both outcomes.
        EXPECT_EQ(driver ? *driver : driver.error(),
                  read ? "Driver" : "Printer details are unavailable.");
    }
}

}  // namespace
