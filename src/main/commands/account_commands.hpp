#pragma once
// The six account commands: sign-in and its cancel, the pending address and reopening it, the
// session restore and sign-out.
#include "main/commands/command.hpp"

namespace app {

platform::Task<CommandReply> auth_sign_in_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> auth_session_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> auth_sign_out_command(CommandContext context, Arguments arguments);
CommandReply auth_cancel_command(const CommandContext& context, const Arguments& arguments);
CommandReply auth_pending_url_command(const CommandContext& context, const Arguments& arguments);
CommandReply auth_reopen_browser_command(const CommandContext& context, const Arguments& arguments);

// Ends a waiting sign-in, so that nothing holds the blocking pool when the process exits.
void end_pending_sign_in(Backend& backend);

}  // namespace app
