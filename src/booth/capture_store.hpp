#pragma once
// The capture store "booth-photos" of the data folder: the only place from which booth commands
// take pictures. Paths are judged in their canonical form, so no link leads out of it.
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace booth {

std::filesystem::path capture_store(const std::filesystem::path& data_dir);

// All links resolved; the system's text when the path cannot be resolved.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// `path` lies below `root`, compared component by component.
bool path_below(const std::filesystem::path& path, const std::filesystem::path& root);

// A regular file whose canonical path lies below the store's canonical root.
bool inside_store(const std::filesystem::path& canonical, const std::filesystem::path& root);

}  // namespace booth
