#pragma once
// The two thumbnail commands of the live-events screen: one of a catalog sheet, fetched through
// the sheet source when needed, and one of a journal item's verified spool copy, which never asks
// the service.
#include "main/commands/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_catalog_thumbnail_command(CommandContext context,
                                                                   Arguments arguments);
platform::Task<CommandReply> live_events_thumbnail_command(CommandContext context,
                                                           Arguments arguments);

}  // namespace app
