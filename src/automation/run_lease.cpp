/*
 * Tries the lock once and tells a lock held elsewhere, which comes back as an empty optional, from
 * an attempt that itself failed.
 */
#include "automation/run_lease.hpp"

#include <optional>
#include <utility>

namespace automation {

Result<platform::FileInstanceLock> acquire_lease(const std::filesystem::path& data_dir) {
    std::optional<platform::FileInstanceLock> lease =
        TRY(platform::FileInstanceLock::try_acquire(data_dir / kLeaseFileName));
    if (!lease)
        return fail("Automated printing is already running in another app instance.");
    return std::move(*lease);
}

}  // namespace automation
