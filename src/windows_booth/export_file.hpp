#pragma once
// The booth's file dialogs: a copy of one booth file saved where the user chooses, never over an
// existing file or the source itself, and the template file to import.
#include <filesystem>
#include <optional>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace windows_booth {

// {"path": the chosen destination} or one error text. The dialog waits on the blocking pool.
platform::Task<Result<json::Tree>> export_file(platform::AsyncRuntime& runtime,
                                               std::shared_ptr<platform::SystemDialogs> dialogs,
                                               std::filesystem::path source);

// The one file the user picks in the open dialog with the filter "CORVANTA template" (json); none
// when the user cancelled. The dialog waits on the blocking pool.
platform::Task<Result<std::optional<std::filesystem::path>>> pick_template_file(
    platform::AsyncRuntime& runtime, std::shared_ptr<platform::SystemDialogs> dialogs);

}  // namespace windows_booth
