#pragma once
// The print system's settings dialog as the application shows it: through the system dialogs the
// command context carries, so that the window shows GTK's print-setup dialog and the test host its
// scripted answers.
#include <memory>

#include "platform/settings_dialog.hpp"
#include "platform/system_dialogs.hpp"

namespace app {

// Its run waits on the calling thread (a thread of the blocking pool) until the dialog has
// answered. A dialog that goes away without answering fails the run.
std::shared_ptr<platform::SettingsDialog> system_settings_dialog(
    std::shared_ptr<platform::SystemDialogs> dialogs);

}  // namespace app
