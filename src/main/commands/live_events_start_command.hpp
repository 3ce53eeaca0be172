#pragma once
// live_events_start: checks the events, the printer group, the physical printers, the account and
// the preview approvals, claims the run folder with its lease, prepares the journal and spawns the
// watcher.
#include "main/commands/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_start_command(CommandContext context, Arguments arguments);

}  // namespace app
