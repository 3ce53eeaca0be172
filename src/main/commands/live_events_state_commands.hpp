#pragma once
// The live-events view for the front end's poll, and the stop request.
#include "main/commands/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_state_command(CommandContext context, Arguments arguments);
CommandReply live_events_stop_command(const CommandContext& context, const Arguments& arguments);

}  // namespace app
