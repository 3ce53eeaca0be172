#pragma once
// start_automation: proves the configuration, presets, printers and folders usable, takes the run
// lease, freezes each preset's driver settings and starts the hot-folder run as its own task.
#include "main/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> start_automation_command(CommandContext context, Arguments arguments);

}  // namespace app
