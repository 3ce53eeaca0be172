#pragma once
// inspect_document: what an artwork file is and how it sits on the paper of a saved preset, as the
// print engine measures it. Settings that were never saved do not stop an inspection; a colour
// setup that printing could not use adds one warning instead of failing it.
#include <memory>
#include <string>

#include "main/commands/backend.hpp"
#include "main/commands/command.hpp"
#include "native/bridge.hpp"
#include "native/records/document_info.hpp"
#include "platform/async_runtime.hpp"

namespace app {

platform::Task<Result<native::DocumentInfo>> inspect_document(native::Bridge bridge,
                                                              std::shared_ptr<Backend> backend,
                                                              std::string file_path,
                                                              std::string preset_id);

platform::Task<CommandReply> inspect_document_command(CommandContext context, Arguments arguments);

}  // namespace app
