#pragma once
// print_file: an artwork file printed with a saved preset (or, with a trial, a calibration test
// print), handed to the one print-job flow that every job source shares. It answers the job once
// the print queue accepted it.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<CommandReply> print_file_command(CommandContext context, Arguments arguments);

}  // namespace app
