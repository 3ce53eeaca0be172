#pragma once
// get_printers: the installed printers in the print system's order, unfiltered and unsorted. It
// takes no lock, so the list answers at once also while a print or a settings dialog holds it.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> get_printers_command(CommandContext context, Arguments arguments);

}  // namespace app
