/*
 * Saving parses the configuration first and then stores it under the back-end lock. Stopping and
 * reading the state go straight to the controller without that lock, so they can answer while a
 * print or another command holds it.
 */
#include "main/commands/automation_commands.hpp"

#include <utility>

#include "automation/save_config.hpp"
#include "json/tree.hpp"
#include "main/commands/command_reply.hpp"
#include "platform/async_lock.hpp"

namespace app {

platform::Task<CommandReply> save_automation_config_command(CommandContext context,
                                                            Arguments arguments) {
    Result<automation::AutomationConfig> config =
        json::from_tree<automation::AutomationConfig>(arguments.value("config"));
    if (!config)
        co_return fail(std::move(config).error());
    // Declared before the guard, so it is destroyed after it: the back end, and the lock it owns,
    // outlive the guard even though the context has given up its pointer.
    const std::shared_ptr<Backend> backend = std::move(context.backend);
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    co_return command_reply(automation::save_automation_config(
        backend->data_dir, *backend->automation_controller, std::move(*config)));
}

CommandReply stop_automation_command(const CommandContext& context, const Arguments&) {
    return command_reply(
        Result<automation::AutomationState>(context.backend->automation_controller->stop()));
}

CommandReply get_automation_state_command(const CommandContext& context, const Arguments&) {
    return command_reply(
        Result<automation::AutomationState>(context.backend->automation_controller->state()));
}

}  // namespace app
