#pragma once
// The hot-folder commands: saving a configuration, stopping a run and the polled state.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> save_automation_config_command(CommandContext context,
                                                            Arguments arguments);
CommandReply stop_automation_command(const CommandContext& context, const Arguments& arguments);
CommandReply get_automation_state_command(const CommandContext& context,
                                          const Arguments& arguments);

}  // namespace app
