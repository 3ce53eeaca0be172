#pragma once
// The Assistant's receiver commands: status, start and stop, on the invoking thread.
#include "main/command.hpp"

namespace app {

CommandReply assistant_status_command(const CommandContext& context, const Arguments& arguments);
CommandReply assistant_start_command(const CommandContext& context, const Arguments& arguments);
CommandReply assistant_stop_command(const CommandContext& context, const Arguments& arguments);

}  // namespace app
