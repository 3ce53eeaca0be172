#pragma once
// start_automation: proves the configuration, presets, printers and folders usable, takes the run
// lease, freezes each preset's driver settings and starts the hot-folder run as its own task.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"
#include "platform/file_io.hpp"

namespace app {

platform::Task<CommandReply> start_automation_command(CommandContext context, Arguments arguments);

// The file calls of the runs started from now on; the machine's own unless the test host chose
// others before its first command. `files` must outlive every run.
void use_automation_file_system(platform::FileSystem& files);

}  // namespace app
