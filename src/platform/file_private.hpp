#pragma once
// Files only this user may open: the folder is 0700 and each file 0600 from the moment it exists,
// so that a secret written into it is never readable by others, not even briefly.
#include <filesystem>

#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace platform {

// Creates the folder with its missing parents and makes it 0700, also when it existed.
Status create_private_folder(const std::filesystem::path& folder);

// Makes an existing file 0600.
Status make_file_private(const std::filesystem::path& path);

// The machine's file system, creating new files 0600.
FileSystem& private_file_system();

}  // namespace platform
