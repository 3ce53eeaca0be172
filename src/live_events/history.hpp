#pragma once
// The print history of real watching: the attempts a real run of the same account and source has
// published into the view, else those of the account's "printing" journal on disk.
#include <filesystem>
#include <optional>
#include <vector>

#include "live_events/connection.hpp"
#include "live_events/journal.hpp"
#include "live_events/view.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::size_t most_history_attempts = 200;

// The view's attempts when they are this connection's real watching; nothing otherwise.
std::optional<std::vector<PrintAttempt>> published_attempts(const View& view,
                                                            const Connection& connection);

// The newest attempts of the folder's journal, newest first; reads without the lease.
Result<std::vector<PrintAttempt>> stored_attempts(const std::filesystem::path& folder);

}  // namespace live_events
