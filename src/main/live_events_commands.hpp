#pragma once
// The live-events commands built so far: the event list and the sheet catalog.
#include "main/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_list_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> live_events_catalog_command(CommandContext context,
                                                         Arguments arguments);

}  // namespace app
