/*
 * Tries the folder's lock file once and moves the held handle out to the caller.
 */
#include "live_events/lease.hpp"

namespace live_events {

Result<platform::FileInstanceLock> lease(const std::filesystem::path& folder) {
    auto held = TRY(platform::FileInstanceLock::try_acquire(folder / lease_file_name));
    // TRY has already passed on real failures, so an empty value here means another holder.
    if (!held)
        return fail("Event watching is active in another app window or process.");
    return std::move(*held);
}

}  // namespace live_events
