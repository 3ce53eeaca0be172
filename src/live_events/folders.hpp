#pragma once
// Where live events keeps an account's files, and the one rule on event sources.
#include <cstdint>
#include <filesystem>

#include "events_api/records.hpp"
#include "platform/result.hpp"

namespace live_events {

// data folder / "server-events" / "account-<id>"
std::filesystem::path account_folder(const std::filesystem::path& data_dir,
                                     std::uint64_t account_id);
// The account folder's "dry-run" for simulated watching, "printing" otherwise.
std::filesystem::path watch_folder(const std::filesystem::path& account, bool simulate);

// Refuses the development source before any other work.
Status ensure_source(events_api::Source source);

}  // namespace live_events
