#pragma once
// The one entry point through which the window (and the test host) invokes a command by name with
// its JSON arguments. It never waits for a task command, so one slow print holds back nothing.
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "main/command_table.hpp"

namespace app {

// Called exactly once with the command's JSON value or its one error text.
using ReplyCallback = std::function<void(CommandReply)>;

class CommandHandler {
  public:
    // `table` outlives every task started from it (the command table is static).
    explicit CommandHandler(CommandContext context,
                            std::span<const Command> table = command_table());

    // `arguments` is the invocation's JSON object (a binary value when the invocation carried raw
    // bytes). An unknown name ("Command <name> not found") and a command that runs on the invoking
    // thread are answered on this thread before invoke returns; a task command is answered later,
    // from a worker thread of the run time.
    void invoke(std::string name, nlohmann::json arguments, ReplyCallback reply);

  private:
    std::shared_ptr<platform::AsyncRuntime> runtime_;
    CommandContext context_;  // as commands are handed it
    std::span<const Command> table_;
};

}  // namespace app
