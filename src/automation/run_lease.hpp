#pragma once
// "automation.lock" in the data folder: whoever holds its exclusive lock, in this process or
// another, alone loads and changes the journal and runs the hot folder. Closing the file ends it.
#include <filesystem>
#include <string_view>

#include "platform/file_instance_lock.hpp"
#include "platform/result.hpp"

namespace automation {

inline constexpr std::string_view kLeaseFileName = "automation.lock";

// Only a lock held by another open file is "already running"; any other failure is its own text.
Result<platform::FileInstanceLock> acquire_lease(const std::filesystem::path& data_dir);

}  // namespace automation
