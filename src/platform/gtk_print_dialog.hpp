#pragma once
// The printer settings dialog of the application: GTK's print-setup dialog for one queue, shown on
// the GTK main thread whatever thread asks, with its confirm button reading "Save".
#include <memory>

#include "platform/settings_dialog.hpp"

namespace platform {

// Needs the application's GTK main loop running; the asking thread waits until the dialog closes.
std::shared_ptr<SettingsDialog> gtk_print_dialog();

}  // namespace platform
