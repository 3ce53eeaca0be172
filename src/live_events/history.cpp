/*
 * Supplies print history either from the view of a running watch or from the journal on disk.
 */
#include "live_events/history.hpp"

#include <algorithm>

namespace live_events {

std::optional<std::vector<PrintAttempt>> published_attempts(const View& view,
                                                            const Connection& connection) {
    // Nothing means that this view does not apply; an empty list means a matching run without
    // attempts.
    if (!view.running || view.simulate || view.account_id != connection.account ||
        view.source != connection.source)
        return std::nullopt;
    return view.attempts;
}

Result<std::vector<PrintAttempt>> stored_attempts(const std::filesystem::path& folder) {
    const Journal journal = TRY(Journal::load(folder));
    // New receipts are appended, so reading from the back gives the newest first: of 250 attempts,
    // the last 200.
    const std::size_t count = std::min(journal.attempts.size(), most_history_attempts);
    return std::vector<PrintAttempt>(
        journal.attempts.rbegin(), journal.attempts.rbegin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace live_events
