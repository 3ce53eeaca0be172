#pragma once
// pick_file and pick_folder: one file or folder chosen in the system's own dialog, answered as its
// path text, null when the user cancels. Nothing is checked beyond what the dialog enforces; the
// commands that use the path check it themselves. Neither touches the saved state or the lock.
#include <memory>
#include <optional>
#include <string>

#include "main/commands/command.hpp"
#include "platform/async_runtime.hpp"
#include "platform/system_dialogs.hpp"

namespace app {

// The open-file dialog's types, the first one shown at first.
platform::OpenFileRequest artwork_file_request();

// The chosen path as text; nothing when the user cancelled.
platform::Task<Result<std::optional<std::string>>> pick_file(
    std::shared_ptr<platform::SystemDialogs> dialogs);
platform::Task<Result<std::optional<std::string>>> pick_folder(
    std::shared_ptr<platform::SystemDialogs> dialogs);

platform::Task<CommandReply> pick_file_command(CommandContext context, Arguments arguments);
platform::Task<CommandReply> pick_folder_command(CommandContext context, Arguments arguments);

}  // namespace app
