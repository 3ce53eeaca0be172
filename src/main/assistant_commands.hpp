#pragma once
// The Assistant's receiver commands: status and stop on the invoking thread; the start, which
// waits for the back-end lock, and the list of received jobs as tasks.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

CommandReply assistant_status_command(const CommandContext& context, const Arguments& arguments);
platform::Task<CommandReply> assistant_start_command(CommandContext context, Arguments arguments);
CommandReply assistant_stop_command(const CommandContext& context, const Arguments& arguments);
platform::Task<CommandReply> assistant_jobs_command(CommandContext context, Arguments arguments);

}  // namespace app
