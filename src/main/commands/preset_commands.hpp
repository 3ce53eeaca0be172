#pragma once
// save_preset and delete_preset: a preset created, edited or removed under the back-end lock, the
// state written once, and afterwards the snapshot file the new state no longer names deleted. A
// preset that a running job source holds is refused before anything waits.
#include <memory>
#include <string>

#include "main/commands/backend.hpp"
#include "main/commands/command.hpp"
#include "native/bridge.hpp"
#include "platform/async_runtime.hpp"
#include "state/preset.hpp"

namespace app {

// A form without an id creates a new preset. The saved preset becomes the selected one.
platform::Task<Result<state::Preset>> save_preset(native::Bridge bridge,
                                                  std::shared_ptr<Backend> backend,
                                                  state::PresetInput form);

// Clears the selection when it named the preset.
platform::Task<Status> delete_preset(std::shared_ptr<Backend> backend, std::string preset_id);

platform::Task<CommandReply> save_preset_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> delete_preset_command(CommandContext context, Arguments arguments);

}  // namespace app
