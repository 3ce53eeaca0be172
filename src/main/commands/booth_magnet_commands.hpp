#pragma once
// The booth's magnet commands: a session's acceptance, which queues its photos for magnet sheets,
// and the queue's state with the due sheets laid out. Both hold the back-end lock for their whole
// run, helper runs included.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> booth_accept_session_command(CommandContext context,
                                                          Arguments arguments);
platform::Task<CommandReply> booth_magnet_queue_command(CommandContext context,
                                                        Arguments arguments);

}  // namespace app
