#pragma once
// The printer's own settings dialog, as the CUPS layer asks it: which queue, the options to start
// from and the media the queue offers; the answer is the options the user confirmed, or none when
// the user cancelled. The application shows a GTK print-setup dialog (gtk_print_dialog.hpp); tests
// script it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// CUPS job options by name: media (PWG name), print-color-mode, print-quality (enum as decimal
// text), sides, orientation-requested (enum as decimal text) and copies.
using CupsOptions = std::map<std::string, std::string>;

struct MediaChoice {
    std::string name;  // PWG media name
    int width = 0;     // hundredths of a millimetre
    int length = 0;
};

struct SettingsDialogRequest {
    std::string printer;
    CupsOptions options;
    std::vector<MediaChoice> media;
};

class SettingsDialog {
  public:
    virtual ~SettingsDialog() = default;
    // The confirmed options, std::nullopt when cancelled, or the failure text.
    virtual Result<std::optional<CupsOptions>> run(const SettingsDialogRequest& request) = 0;
};

}  // namespace platform
