#pragma once
// The spooler of this machine's print system.
#include <memory>

#include "platform/settings_dialog.hpp"
#include "platform/spooler.hpp"

namespace platform {

// The spooler of the print system libcups reaches (CUPS_SERVER, else the local scheduler). Its
// printers' settings dialogs are shown by dialog.
std::unique_ptr<Spooler> cups_spooler(std::shared_ptr<SettingsDialog> dialog);

}  // namespace platform
