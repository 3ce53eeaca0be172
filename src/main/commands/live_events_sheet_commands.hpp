#pragma once
// Printing one event sheet by hand, in two steps: a preparation that pins the account, the preset
// and the file bytes the user previewed, then the print of exactly that preparation; and the
// print history of real watching.
#include "main/commands/command.hpp"

namespace app {

platform::Task<CommandReply> live_events_prepare_sheet_command(CommandContext context,
                                                               Arguments arguments);
platform::Task<CommandReply> live_events_print_sheet_command(CommandContext context,
                                                             Arguments arguments);
platform::Task<CommandReply> live_events_history_command(CommandContext context,
                                                         Arguments arguments);

}  // namespace app
