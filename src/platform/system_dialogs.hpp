#pragma once
// The system's dialogs as the commands use them: open a file, choose a folder, save a file, and a
// printer's print settings. A dialog reports once through its callback, on any thread, with what
// the user chose, nothing when the user cancelled, or the text of why the dialog failed (for
// example a selection that is not a local file). A dialog that vanishes without an answer drops its
// callback uncalled; the caller notices that through the callback's destruction.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"
#include "platform/settings_dialog.hpp"

namespace platform {

template <class T>
using DialogAnswer = Result<std::optional<T>>;

template <class T>
using DialogCallback = std::function<void(DialogAnswer<T>)>;

// One entry of a dialog's type list: a name shown to the user and the extensions it matches,
// without dots, compared without regard to case. The first filter is the one shown at first.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct OpenFileRequest {
    std::vector<FileFilter> filters;
};

struct SaveFileRequest {
    std::vector<FileFilter> filters;
    std::string suggested_name;
};

// The options a print-settings dialog starts from and answers, as CUPS option names and values
// ("media", "print-color-mode", "orientation-requested", "copies", ...), and what it is asked: the
// queue, the options to start from and the media the queue offers, as the print system's settings
// dialog is asked.
using PrintOptions = CupsOptions;
using PrintSettingsRequest = SettingsDialogRequest;

class SystemDialogs {
  public:
    virtual ~SystemDialogs() = default;

    // Answers the chosen files; a dialog that picks one file answers one path.
    virtual void pick_file(OpenFileRequest request,
                           DialogCallback<std::vector<std::filesystem::path>> done) = 0;
    virtual void pick_folder(DialogCallback<std::filesystem::path> done) = 0;
    virtual void save_file(SaveFileRequest request, DialogCallback<std::filesystem::path> done) = 0;
    virtual void print_settings(PrintSettingsRequest request,
                                DialogCallback<PrintOptions> done) = 0;
};

}  // namespace platform
