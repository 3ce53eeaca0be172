#pragma once
// The booth's session listing and event library commands. Each holds the back-end lock while it
// touches booth files, so none overlaps a print or another booth command; the library save checks
// its argument before it waits.
#include "main/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> booth_sessions_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> booth_library_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> save_booth_library_command(CommandContext context,
                                                        Arguments arguments);

}  // namespace app
