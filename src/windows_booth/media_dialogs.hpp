#pragma once
// The open dialogs of photo and media import, waited for on the blocking pool, and what their
// picked items become: local paths as text.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace windows_booth {

using Picked = std::optional<std::vector<std::filesystem::path>>;

// The files chosen in an open dialog with the one filter; none when the user cancelled.
platform::Task<Result<Picked>> pick_files(platform::AsyncRuntime& runtime,
                                          std::shared_ptr<platform::SystemDialogs> dialogs,
                                          platform::FileFilter filter);

// Each item as local path text in the order picked (bytes that are not UTF-8 replaced); a "file"
// URL becomes the path it names, any other URL fails the whole list with the conversion's text.
Result<std::vector<std::string>> pick_images(const std::vector<std::filesystem::path>& items);

}  // namespace windows_booth
