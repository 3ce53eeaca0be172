#pragma once
// The live-events commands built so far: the event list.
#include "main/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_list_command(CommandContext context, Arguments arguments);

}  // namespace app
