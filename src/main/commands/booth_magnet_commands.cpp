/*
 * Accepts booth sessions and reports an event's magnet queue, each under one hold of the back-end
 * lock. The queue command does more than read: it passes the queue through the batch step, which
 * may run for a while, and then summarises what that step returned.
 */
#include "main/commands/booth_magnet_commands.hpp"

#include <string>
#include <utility>

#include "booth/acceptance.hpp"
#include "booth/magnet_batches.hpp"
#include "booth/magnet_queue.hpp"
#include "main/commands/command_reply.hpp"
#include "platform/async_lock.hpp"
#include "platform/system_resource_folder.hpp"

namespace app {

platform::Task<CommandReply> booth_accept_session_command(CommandContext context,
                                                          Arguments arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    auto accepting = booth::accept_session(*context.runtime, context.backend->data_dir,
                                           platform::resource_folder(),
                                           arguments.value("sessionId").get<std::string>());
    co_return command_reply(co_await std::move(accepting));
}

platform::Task<CommandReply> booth_magnet_queue_command(CommandContext context,
                                                        Arguments arguments) {
    const std::filesystem::path& data_dir = context.backend->data_dir;
    const std::string event_id = arguments.value("eventId").get<std::string>();
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // Reading the queue and finishing its batches share one hold of the lock. Released in between,
    // another command could change the queue, and the batches would be built from an old copy.
    Result<json::Tree> queue = booth::read_magnet_queue(data_dir, event_id);
    if (!queue)
        co_return fail(std::move(queue).error());
    // Without a flush argument the value is false.
    auto laying_out = booth::finish_magnet_batches(
        *context.runtime, data_dir, platform::resource_folder(), event_id, std::move(queue).take(),
        arguments.optional<bool>("flush").value_or(false));
    CO_TRY(laid_out, laying_out);
    // The summary is made from the batch step's result, not from the queue read above, and is
    // built before the guard is released.
    co_return command_reply(booth::magnet_queue_summary(data_dir, *laid_out));
}

}  // namespace app
