#pragma once
// get_app_state and select_preset: the saved presets, the selection and the job history as the
// front end sees them, and the choice of the selected preset. Both wait for the back-end lock, so
// they never see a print or a preset change half done.
#include <memory>
#include <string>

#include "main/commands/backend.hpp"
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"
#include "state/saved_state.hpp"

namespace app {

platform::Task<Result<state::AppState>> get_app_state(std::shared_ptr<Backend> backend);

// Saves the state again even when the preset is selected already.
platform::Task<Status> select_preset(std::shared_ptr<Backend> backend, std::string preset_id);

platform::Task<CommandReply> get_app_state_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> select_preset_command(CommandContext context, Arguments arguments);

}  // namespace app
