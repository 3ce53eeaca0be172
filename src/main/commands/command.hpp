#pragma once
// One command the front end may invoke: name, JSON parameters in order, whether the command runs
// on the invoking thread or as a task on the run time, and its body.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "json/compact_text.hpp"
#include "main/commands/backend.hpp"
#include "main/commands/command_arguments.hpp"
#include "main/commands/print_system.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"
#include "platform/system_open.hpp"

namespace app {

// A command's answer: its value as JSON text, written once, or the error text.
class CommandReply : public Result<json::CompactText> {
  public:
    CommandReply(Error error) : Result(std::move(error)) {}
    CommandReply(json::CompactText value) : Result(std::move(value)) {}
    CommandReply(const nlohmann::json& tree) : Result(json::CompactText(tree)) {}
};

// What a command may be handed besides its JSON arguments. The run time's owner keeps it alive
// until it has stopped it; a task is handed a copy whose run time does not own it, so that no task
// keeps the run time alive or ends it from one of its own threads.
struct CommandContext {
    std::shared_ptr<platform::AsyncRuntime> runtime;
    std::shared_ptr<Backend> backend;
    std::shared_ptr<platform::SystemDialogs> dialogs;
    // Opens saved previews; without one, a preview is saved but not opened.
    std::shared_ptr<platform::DocumentOpener> opener = nullptr;
    // What the print, preview and sizing commands make their print engine from.
    PrintSystemFactory print_system = nullptr;
    // Brings the main window to the front when a sign-in returns; none without a window.
    std::function<void()> present_main_window = nullptr;
};

enum class RunsOn { InvokingThread, Task };

// A synchronous body answers before it returns; a task body is a coroutine on the run time's
// workers (parameters by value, as they outlive the invocation).
using SyncBody = CommandReply (*)(const CommandContext& context, const Arguments& arguments);
using TaskBody = platform::Task<CommandReply> (*)(CommandContext context, Arguments arguments);

struct Command {
    std::string_view name;
    RunsOn runs_on;
    std::span<const Parameter> parameters;
    SyncBody sync_body = nullptr;  // for RunsOn::InvokingThread
    TaskBody task_body = nullptr;  // for RunsOn::Task
};

}  // namespace app
