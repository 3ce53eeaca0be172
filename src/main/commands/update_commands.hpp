#pragma once
// The update commands: the status the front end polls, the automatic-updates preference, a
// requested check and "Restart & update".
#include "main/commands/command.hpp"

namespace app {

CommandReply update_status_command(const CommandContext& context, const Arguments& arguments);
CommandReply update_preferences_command(const CommandContext& context, const Arguments& arguments);
platform::Task<CommandReply> update_check_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> update_install_command(CommandContext context, Arguments arguments);

}  // namespace app
