#pragma once
// The booth's print commands: the budget query, a product's print through the shared print flow
// and a session's reprint. The print holds the back-end lock to claim the product and to record
// its outcome, and gives it up for the print flow, which takes it itself.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> booth_check_print_budget_command(CommandContext context,
                                                              Arguments arguments);
platform::Task<CommandReply> booth_print_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_reprint_command(CommandContext context, Arguments arguments);

}  // namespace app
