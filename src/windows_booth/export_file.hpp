#pragma once
// Saves a copy of one booth file where the user chooses, never over an existing file or the source
// itself.
#include <filesystem>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace windows_booth {

// {"path": the chosen destination} or one error text. The dialog waits on the blocking pool.
platform::Task<Result<json::Tree>> export_file(platform::AsyncRuntime& runtime,
                                               std::shared_ptr<platform::SystemDialogs> dialogs,
                                               std::filesystem::path source);

}  // namespace windows_booth
