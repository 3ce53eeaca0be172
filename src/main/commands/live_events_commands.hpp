#pragma once
// The live-events commands built so far: the event list and the sheet catalog.
#include "events_api/records.hpp"
#include "main/commands/command.hpp"

namespace app {

// An absent or null source is the cloud service; the table has already checked any other.
events_api::Source source_of(const Arguments& arguments);

platform::Task<CommandReply> live_events_list_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> live_events_catalog_command(CommandContext context,
                                                         Arguments arguments);

}  // namespace app
