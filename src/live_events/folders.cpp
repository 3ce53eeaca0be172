/*
 * Builds an account's folder paths by joining names, without touching the disk, and refuses the
 * Emulator source.
 */
#include "live_events/folders.hpp"

#include <string>

namespace live_events {

std::filesystem::path account_folder(const std::filesystem::path& data_dir,
                                     std::uint64_t account_id) {
    return data_dir / "server-events" / ("account-" + std::to_string(account_id));
}

std::filesystem::path watch_folder(const std::filesystem::path& account, bool simulate) {
    // Separate folders keep the journal of a simulated run apart from that of real printing.
    return account / (simulate ? "dry-run" : "printing");
}

Status ensure_source(events_api::Source source) {
    if (source == events_api::Source::Emulator)
        return fail("Development event sources are unavailable in public Print.");
    return {};
}

}  // namespace live_events
