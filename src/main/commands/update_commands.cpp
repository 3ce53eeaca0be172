/*
 * The commands take what they need from the context, call the updates code and turn its outcome
 * into a CommandReply. Status and preference are answered before the call returns. The check and
 * the install are coroutines that take their context by value, so it stays in the coroutine frame
 * while they are suspended.
 */
#include "main/commands/update_commands.hpp"

#include "main/commands/command_reply.hpp"
#include "main/commands/update_job_sources.hpp"
#include "updates/check.hpp"
#include "updates/install.hpp"
#include "updates/preferences.hpp"

namespace app {

CommandReply update_status_command(const CommandContext& context, const Arguments&) {
    return json::CompactText::of(updates::update_status(*context.backend->update_runtime));
}

CommandReply update_preferences_command(const CommandContext& context, const Arguments& arguments) {
    const bool automatic = arguments.value("automatic").get<bool>();
    return command_reply(updates::update_preferences(*context.backend->update_runtime, automatic));
}

platform::Task<CommandReply> update_check_command(CommandContext context, Arguments) {
    auto checking = updates::check(context.backend->update_runtime, context.runtime);
    co_return command_reply(co_await std::move(checking));
}

}  // namespace app

namespace app {

platform::Task<CommandReply> update_install_command(CommandContext context, Arguments) {
    const std::shared_ptr<Backend> backend = context.backend;
    // The sources object keeps a reference to the back end, so the shared pointer above, held in
    // the coroutine frame, has to outlast the awaited install.
    const BackendUpdateSources sources(*backend);
    const updates::InstallerStarter start =
        updates::facility_installer(backend->update_runtime->settings());
    auto installing = updates::update_install(
        {*backend->update_runtime, sources, *backend->backend_lock, start}, *context.runtime);
    co_return command_reply(co_await std::move(installing));
}

}  // namespace app
