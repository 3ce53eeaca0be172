#pragma once
// The print system the commands reach, as start-up chooses it.
#include <functional>
#include <memory>

#include "native/records/engine.hpp"
#include "platform/settings_dialog.hpp"
#include "platform/spooler.hpp"

namespace app {

// A spooler and the print engine over it.
struct PrintSystem {
    std::shared_ptr<platform::Spooler> spooler;
    std::shared_ptr<native::Engine> engine;
};

// A print system for one command, whose printers' settings dialogs are shown by the dialog given
// (nullptr: it shows none).
using PrintSystemFactory =
    std::function<PrintSystem(std::shared_ptr<platform::SettingsDialog> dialog)>;

}  // namespace app
