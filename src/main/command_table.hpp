#pragma once
// The table of the commands the front end may invoke (command.hpp). A command whose subsystem is
// not in this build yet has no body and answers that it is not available.
#include <span>
#include <string>
#include <string_view>

#include "main/commands/command.hpp"

namespace app {

// The 76 commands.
std::span<const Command> command_table();

// Exact, case-sensitive match of the whole name; nothing when the name is unknown.
const Command* find_command(std::span<const Command> table, std::string_view name);

}  // namespace app
