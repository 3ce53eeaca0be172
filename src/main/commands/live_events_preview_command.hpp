#pragma once
// live_events_preview: the first ready, unprinted sheet of an event rendered with a preset; when
// it fits, an approval that a watch start with margin clipping can rely on.
#include "main/commands/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_preview_command(CommandContext context,
                                                         Arguments arguments);

}  // namespace app
