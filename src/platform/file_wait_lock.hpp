#pragma once
// An exclusive whole-file lock that waits as long as another open file holds it (flock, so that
// it also excludes other processes and other descriptors of this one). The file is created when
// missing, never truncated or written, and opened close-on-exec so that no child inherits the lock.
#include <filesystem>

#include "platform/file_descriptor.hpp"
#include "platform/result.hpp"

namespace platform {

// The locked file; closing it gives the lock up. Blocks: call it on the blocking pool.
Result<UniqueFd> lock_file_waiting(const std::filesystem::path& path);

}  // namespace platform
