#pragma once
// The system dialogs of the desktop: GTK's native file choosers for opening a file, choosing a
// folder and saving a file, and GTK's print-setup dialog for a printer's settings
// (gtk_print_dialog.hpp). Each dialog runs on the GUI thread, whichever thread asks for it.
#include "platform/system_dialogs.hpp"

namespace platform {

class GtkSystemDialogs final : public SystemDialogs {
  public:
    void pick_file(OpenFileRequest request,
                   DialogCallback<std::vector<std::filesystem::path>> done) override;
    void pick_folder(DialogCallback<std::filesystem::path> done) override;
    void save_file(SaveFileRequest request, DialogCallback<std::filesystem::path> done) override;
    void print_settings(PrintSettingsRequest request, DialogCallback<PrintOptions> done) override;

    // Closes every open file chooser unanswered, so that shutdown never waits for the user. Call
    // on the GUI thread.
    static void close_all();
};

}  // namespace platform
