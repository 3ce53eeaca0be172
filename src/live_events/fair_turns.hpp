#pragma once
// Whose turn it is: which queued sheets one watch pass tries, in which order, and which member of
// the printer group prints a sheet. The counters live in the journal's configuration.
#include <cstddef>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "live_events/journal.hpp"
#include "state/preset.hpp"

namespace live_events {

// At most one position per event, the oldest queued item of each, in rotation order starting with
// the event after `last_event`.
std::vector<std::size_t> fair_pending(const Journal& journal, std::span<const std::string> events);
// The same, taking only items whose keys are in `listed`: what the service still lists as ready.
std::vector<std::size_t> fair_pending(const Journal& journal, std::span<const std::string> events,
                                      const std::unordered_set<std::string>& listed);

// Writes the member whose turn it is into the item and answers it; does not advance the turn.
// `group` has passed validate_group.
const state::StoredPreset& assign_turn(Journal& journal, std::size_t item,
                                       std::span<const state::StoredPreset> group);

}  // namespace live_events
