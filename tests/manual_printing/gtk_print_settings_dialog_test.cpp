// The printer's settings dialog of the application on a virtual display: asked through the system
// dialogs from a worker thread, shown on the GUI thread for the asked queue with its paper, and
// answered once it closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/gtk_display.hpp"
#include "platform/gtk_file_dialogs.hpp"
#include "rig/test_printers.hpp"

namespace {

namespace fs = std::filesystem;
using Answer = platform::DialogAnswer<platform::PrintOptions>;

// Answers a real GTK print dialog from inside its own modal loop. ask() sends the request from a
// worker thread, then pumps the default GLib context on the test's thread, where a repeating timer
// finds the visible dialog and hands it to the test's User. The result has two levels: an error or
// an answer, and within the answer either the options or nothing after a cancel. The suite setup
// has to run first, since it provides the printers, private home directories and display that the
// dialog needs.
const platform::PrintSettingsRequest photo_request{
    test_printers::photo,
    {{"media", "na_index-4x6_4x6in"}, {"orientation-requested", "3"}, {"copies", "2"}},
    {{"na_index-4x6-ext_6x8in", 15240, 20320}, {"na_index-4x6_4x6in", 10160, 15240}}};

class PrintSettingsDialog : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        test_printers::rig();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer rather
        // than a literal.
        std::string pattern = (fs::temp_directory_path() / "print-dialog-home-XXXXXX").string();
        home = mkdtemp(pattern.data());
        // Set before the display is opened, because GLib caches these directories once it has
        // looked them up.
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path path = home / name;
            fs::create_directories(path);
            fs::permissions(path, fs::perms::owner_all);
            setenv(name, path.c_str(), 1);
        }
        ASSERT_TRUE(platform::open_display().ok());
    }
    static void TearDownTestSuite() { fs::remove_all(home); }

    // Runs the GUI loop until `done` holds, as the application's main loop would.
    static bool spin_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // FALSE keeps the iteration from blocking while no event is pending, so the 30 second
            // deadline is still checked; the short sleep avoids a busy loop.
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The dialog runs its own modal loop: the user's answer has to come from inside it.
    struct User {
        std::function<bool(GtkWidget* dialog)> answer;  // true once it has answered
        GtkWidget* seen = nullptr;
    };
    // Returning G_SOURCE_CONTINUE makes GLib call this again after another 20 ms, until the dialog
    // is visible and the user has answered.
    static gboolean act(gpointer data) {
        auto* user = static_cast<User*>(data);
        GList* windows = gtk_window_list_toplevels();
        for (GList* at = windows; at != nullptr; at = at->next) {
            if (GTK_IS_PRINT_UNIX_DIALOG(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data)))
                user->seen = GTK_WIDGET(at->data);
        }
        // Frees only the list; the windows in it still belong to GTK.
        g_list_free(windows);
        return user->seen != nullptr && user->answer(user->seen) ? G_SOURCE_REMOVE
                                                                 : G_SOURCE_CONTINUE;
    }

    Answer ask(User& user) {
        // The timer keeps the address of user, which must stay alive until answer returns true.
        g_timeout_add(20, act, &user);
        std::optional<Answer> answered;
        std::thread asking([&] {
            dialogs.print_settings(photo_request, [&](Answer answer) { answered = answer; });
        });
        // Joined before the loop is pumped, so print_settings must return without waiting for the
        // dialog, or both threads would wait on each other.
        asking.join();
        EXPECT_TRUE(spin_until([&] { return answered.has_value(); }));
        return answered.value_or(fail("no answer"));
    }

    // GTK lists printers asynchronously, so for a while no printer may be selected; that gives an
    // empty name.
    static std::string selected_printer(GtkWidget* dialog) {
        GtkPrinter* printer =
            gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
        return printer ? gtk_printer_get_name(printer) : "";
    }

    static inline fs::path home;
    platform::GtkSystemDialogs dialogs;
};

TEST_F(PrintSettingsDialog, CancelAnswersNothing) {
    User user{[](GtkWidget* dialog) {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
    }};
    const Answer answer = ask(user);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_FALSE(answer->has_value());
    ASSERT_NE(user.seen, nullptr);
}

TEST_F(PrintSettingsDialog, SaveAnswersTheOptionsOfTheAskedQueueAndPaper) {
    User user{[](GtkWidget* dialog) {
        // Pressing OK too early would answer for another queue or none; false waits for the next
        // tick.
        if (selected_printer(dialog) != test_printers::photo)
            return false;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
    }};
    const Answer answer = ask(user);
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_TRUE(answer->has_value());
    // The request lists the 6x8 paper first, so this value shows that the asked medium was used
    // and not simply the first one.
    EXPECT_EQ((**answer).at("media"), "na_index-4x6_4x6in");
    EXPECT_EQ((**answer).at("copies"), "2");
    EXPECT_EQ((**answer).at("orientation-requested"), "3");
}

}  // namespace
