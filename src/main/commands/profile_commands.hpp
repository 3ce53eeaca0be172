#pragma once
// The colour-profile commands: importing a profile the user picks, and listing the profile store
// after the profiles installed on this system have been brought into it.
#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"

namespace app {

// The picked profile's stored record, or null when the user cancelled the dialog.
platform::Task<CommandReply> import_color_profile_command(CommandContext context,
                                                          Arguments arguments);

// Every stored profile in display order; one listing runs at a time.
platform::Task<CommandReply> get_color_profiles_command(CommandContext context,
                                                        Arguments arguments);

}  // namespace app
