#include "main/update_commands.hpp"

#include "main/command_reply.hpp"
#include "updates/check.hpp"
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
