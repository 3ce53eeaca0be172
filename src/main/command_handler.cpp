/*
 * Looks a command up by name, then answers it on the calling thread or spawns a task that answers
 * later. Either way the payload becomes Arguments before the body runs, and a failure there is the
 * reply. A task owns its context, payload and callback and borrows only the table row.
 */
#include "main/command_handler.hpp"

#include <exception>
#include <optional>
#include <utility>

namespace app {

namespace {

CommandReply run_here(const Command& command, const CommandContext& context,
                      const nlohmann::json& payload) {
    Arguments arguments = TRY(take_arguments(command.name, command.parameters, payload));
    return command.sync_body(context, arguments);
}

// Arguments are taken inside the task, so an argument error is answered from the task as well.
platform::Task<void> run_task(const Command& command, CommandContext context,
                              nlohmann::json payload, ReplyCallback reply) {
    std::optional<CommandReply> answer;
    try {
        auto arguments = take_arguments(command.name, command.parameters, payload);
        if (!arguments) {
            answer.emplace(fail(std::move(arguments).error()));
        } else {
            auto body = command.task_body(std::move(context), std::move(*arguments));
            answer.emplace(co_await std::move(body));
        }
    } catch (...) {
        answer.emplace(fail(platform::task_failure_text(std::current_exception())));
    }
    // Called outside the try, so an exception from the callback itself cannot lead to a second
    // reply.
    reply(std::move(*answer));
}

CommandContext without_runtime_ownership(CommandContext context) {
    // The aliasing constructor with an empty owner gives a pointer that holds no reference. A
    // context copy inside a task can then never be the last owner and destroy the run time from
    // its own worker thread; runtime_ keeps it alive.
    context.runtime =
        std::shared_ptr<platform::AsyncRuntime>(std::shared_ptr<void>(), context.runtime.get());
    return context;
}

}  // namespace

// runtime_ is declared first and so copies the pointer before context is moved from; the reverse
// order would leave it empty.
CommandHandler::CommandHandler(CommandContext context, std::span<const Command> table)
    : runtime_(context.runtime),
      context_(without_runtime_ownership(std::move(context))),
      table_(table) {}

void CommandHandler::invoke(std::string name, nlohmann::json arguments, ReplyCallback reply) {
    const Command* command = find_command(table_, name);
    if (command == nullptr) {
        reply(fail("Command " + name + " not found"));
        return;
    }
    if (command->runs_on == RunsOn::InvokingThread) {
        reply(run_here(*command, context_, arguments));
        return;
    }
    runtime_->spawn(run_task(*command, context_, std::move(arguments), std::move(reply)));
}

}  // namespace app
