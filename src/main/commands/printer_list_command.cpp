/*
 * Asks the print system for its printers through the context's bridge and turns the list, or the
 * error, into the command's reply.
 */
#include "main/commands/printer_list_command.hpp"

#include <utility>

#include "main/commands/command_reply.hpp"
#include "main/commands/print_bridge.hpp"

namespace app {

platform::Task<CommandReply> get_printers_command(CommandContext context, Arguments) {
    auto listing = native::printers(print_bridge(context));
    Result<std::vector<native::Printer>> printers = co_await std::move(listing);
    co_return command_reply(std::move(printers));
}

}  // namespace app
