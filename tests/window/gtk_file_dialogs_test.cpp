// The system file dialogs as the commands use them, on a virtual display: asked from a worker
// thread, shown on the GUI thread, answered as a user would answer them.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/gtk_display.hpp"
#include "platform/gtk_file_dialogs.hpp"

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

class FileDialogsTest : public ::testing::Test {
  protected:
    // GTK keeps recent files and settings below the home and XDG folders: point them at a
    // folder of the test's own.
    static void SetUpTestSuite() {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and
        // not a temporary's constant text.
        std::string pattern = (fs::temp_directory_path() / "file-dialogs-home-XXXXXX").string();
        home = mkdtemp(pattern.data());
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const fs::path path = home / name;
            fs::create_directories(path);
            // The XDG specification asks for mode 0700 on the runtime folder, which owner_all
            // gives. The other four folders simply get the same.
            fs::permissions(path, fs::perms::owner_all);
            setenv(name, path.c_str(), 1);
        }
        // Opening the display comes after the variables are set, because GLib keeps the home and
        // XDG folders it looked up first.
        ASSERT_TRUE(platform::open_display().ok());
    }
    static void TearDownTestSuite() { fs::remove_all(home); }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "file-dialogs-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the GUI loop until `done` holds, as the application's main loop would.
    static bool spin_until(const std::function<bool()>& done) {
        const auto deadline = steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            // A condition that never comes true ends as false after twenty seconds, so a missing
            // dialog fails its test instead of hanging the run.
            if (steady_clock::now() > deadline)
                return false;
            // FALSE keeps the iteration from blocking when no event is pending. Otherwise neither
            // `done` nor the deadline would be looked at until the next event.
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The chooser the dialogs showed, once it is on the screen.
    static GtkFileChooser* shown_chooser() {
        GtkFileChooser* found = nullptr;
        // The result is not looked at here: on a timeout `found` is still null, which the tests
        // check before they touch the chooser.
        spin_until([&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* at = windows; at != nullptr; at = at->next) {
                // A chooser that exists but is not visible is passed over, since it could not yet
                // be answered by a user.
                if (GTK_IS_FILE_CHOOSER(at->data) && gtk_widget_get_visible(GTK_WIDGET(at->data))) {
                    found = GTK_FILE_CHOOSER(at->data);
                }
            }
            // Only the list nodes belong to the caller. The windows in it stay GTK's, so `found`
            // remains usable afterwards.
            g_list_free(windows);
            return found != nullptr;
        });
        return found;
    }

    // Emits the response signal that a click on the matching button would emit. Callers still run
    // the loop afterwards until the callback has delivered.
    static void answer(GtkFileChooser* chooser, GtkResponseType response) {
        gtk_dialog_response(GTK_DIALOG(chooser), response);
    }

    static inline fs::path home;
    fs::path folder;
    platform::GtkSystemDialogs dialogs;
};

bool filter_matches(GtkFileFilter* filter, const char* name) {
    // GTK applies a rule only when `contains` announces the fields it needs, so this tests the
    // rules that go by display name alone.
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

TEST_F(FileDialogsTest, PickFileFromAWorkerAnswersTheChosenFile) {
    const fs::path chosen = folder / "Artwork.JPG";
    std::ofstream(chosen) << "x";
    std::optional<platform::DialogAnswer<std::vector<fs::path>>> answered;
    std::thread asking([&] {
        dialogs.pick_file({{{"All supported", {"pdf", "png", "jpg", "jpeg"}}, {"PDF", {"pdf"}}}},
                          [&](auto answer) { answered = std::move(answer); });
    });
    // The GUI loop has not run yet at this point, so the join returns only if pick_file does not
    // wait for the dialog. The callback writes to `answered` later, from within the loop.
    asking.join();

    GtkFileChooser* chooser = shown_chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    ASSERT_EQ(g_slist_length(filters), 2u);
    auto* all_supported = static_cast<GtkFileFilter*>(filters->data);
    EXPECT_STREQ(gtk_file_filter_get_name(all_supported), "All supported");
    EXPECT_STREQ(gtk_file_filter_get_name(static_cast<GtkFileFilter*>(filters->next->data)), "PDF");
    // The filter lists "jpg" in lower case, so this match shows that the case of the extension
    // does not matter.
    EXPECT_TRUE(filter_matches(all_supported, "Artwork.JPG"));
    EXPECT_TRUE(filter_matches(all_supported, "scan.jpeg"));
    EXPECT_FALSE(filter_matches(all_supported, "notes.txt"));
    // The list is the caller's to free, but the filters in it belong to the chooser.
    g_slist_free(filters);

    gtk_file_chooser_select_filename(chooser, chosen.c_str());
    // The chooser loads the folder while the loop runs, and the selection shows only after that.
    // Accepting earlier could answer without the file.
    ASSERT_TRUE(spin_until([&] {
        char* name = gtk_file_chooser_get_filename(chooser);
        const bool selected = name != nullptr && chosen == name;
        g_free(name);
        return selected;
    }));
    answer(chooser, GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(spin_until([&] { return answered.has_value(); }));
    ASSERT_TRUE(answered->ok()) << answered->error();
    EXPECT_EQ(answered->value(), std::optional(std::vector<fs::path>{chosen}));
}

TEST_F(FileDialogsTest, CancellingAFolderDialogAnswersNothing) {
    std::optional<platform::DialogAnswer<fs::path>> answered;
    // Asked from the GUI thread itself this time, so the call must return before the loop can show
    // the dialog.
    dialogs.pick_folder([&](auto answer) { answered = std::move(answer); });
    GtkFileChooser* chooser = shown_chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    answer(chooser, GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(spin_until([&] { return answered.has_value(); }));
    ASSERT_TRUE(answered->ok());
    // A cancelled dialog is a success without a value, which keeps it apart from a dialog that
    // failed.
    EXPECT_EQ(answered->value(), std::nullopt);
}

TEST_F(FileDialogsTest, SaveFileSuggestsTheNameAndAnswersWhereToSave) {
    std::optional<platform::DialogAnswer<fs::path>> answered;
    dialogs.save_file({{{"CSV", {"csv"}}}, "history.csv"},
                      [&](auto answer) { answered = std::move(answer); });
    GtkFileChooser* chooser = shown_chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    char* suggested = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(suggested, "history.csv");
    g_free(suggested);
    // Changing the folder also finishes only while the loop runs, so the wait below comes before
    // the accept. The folder is empty, so no overwrite question gets in the way.
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    ASSERT_TRUE(spin_until([&] {
        char* current = gtk_file_chooser_get_current_folder(chooser);
        const bool there = current != nullptr && folder == current;
        g_free(current);
        return there;
    }));
    answer(chooser, GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(spin_until([&] { return answered.has_value(); }));
    ASSERT_TRUE(answered->ok()) << answered->error();
    EXPECT_EQ(answered->value(), std::optional(folder / "history.csv"));
}

}  // namespace
