#pragma once
// The print bridge of a command: the run time's blocking pool and the print engine over the print
// system, whose printers' settings dialogs are the command context's system dialogs.
#include "main/commands/command.hpp"
#include "native/bridge.hpp"

namespace app {

native::Bridge print_bridge(const CommandContext& context);

}  // namespace app
