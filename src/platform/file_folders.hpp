#pragma once
#include <filesystem>

#include "platform/result.hpp"

namespace platform {

// Creates the folder with its missing parents; an existing folder is fine. Fails with the
// system's text.
Status create_folders(const std::filesystem::path& folder);

}  // namespace platform
