/*
 * Lists the booth's sessions and reads or replaces its event library in the back end's data
 * folder. Each task keeps its lock guard as a local, so the lock is held from the grant until the
 * coroutine ends.
 */
#include "main/booth_commands.hpp"

#include <utility>

#include "booth/library.hpp"
#include "booth/library_file.hpp"
#include "booth/session_listing.hpp"
#include "main/command_reply.hpp"
#include "platform/async_lock.hpp"

namespace app {

platform::Task<CommandReply> booth_sessions_command(CommandContext context, Arguments) {
    auto waiting = context.backend->backend_lock->wait();
    // The guard needs a name: an unnamed one would be destroyed, and the lock given back, before
    // the files are read.
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    co_return booth::list_sessions(context.backend->data_dir);
}

platform::Task<CommandReply> booth_library_command(CommandContext context, Arguments) {
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    Result<json::Tree> library = booth::read_library(context.backend->data_dir);
    if (!library)
        co_return fail(std::move(library).error());
    co_return *library;
}

platform::Task<CommandReply> save_booth_library_command(CommandContext context,
                                                        Arguments arguments) {
    // The arguments are a by-value parameter and live in the coroutine frame, so library stays
    // usable across the wait for the lock.
    const json::Tree& library = arguments.value("library");
    if (Status valid = booth::validate_library(library); !valid)
        co_return fail(std::move(valid).error());
    auto waiting = context.backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    co_return command_reply(booth::store_library(context.backend->data_dir, library));
}

}  // namespace app
