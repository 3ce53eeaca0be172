#pragma once
// The right to change the journals of one watch folder: an exclusive lock on its
// "live-events.lock", held by whoever keeps the returned handle.
#include <filesystem>

#include "platform/file_instance_lock.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::string_view lease_file_name = "live-events.lock";

// Refuses at once, with the text for another holder, when the lock is held elsewhere; any other
// failure is its system text.
Result<platform::FileInstanceLock> lease(const std::filesystem::path& folder);

}  // namespace live_events
