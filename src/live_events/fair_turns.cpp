/*
 * Chooses at most one queued item for each watched event, ordered by rotation, and separately
 * writes a printer group's member into an item. Both steps only read the rotation counters;
 * begin_submission advances them, so asking again before a submission gives the same turn.
 */
#include "live_events/fair_turns.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace live_events {

namespace {

// Finds where the rotation begins. With events A, B, C and last event B the answer is 2; with C it
// is (2 + 1) % 3 = 0, back at the front. A last event that is no longer watched also gives 0, and
// the empty check keeps the modulo from dividing by zero.
std::size_t rotation_start(const Journal& journal, std::span<const std::string> events) {
    if (events.empty() || !journal.config || !journal.config->last_event)
        return 0;
    const auto last = std::find(events.begin(), events.end(), *journal.config->last_event);
    if (last == events.end())
        return 0;
    return (static_cast<std::size_t>(last - events.begin()) + 1) % events.size();
}

std::vector<std::size_t> pending_where(const Journal& journal, std::span<const std::string> events,
                                       const std::unordered_set<std::string>* listed) {
    // One scan of the items finds the oldest queued sheet of every watched event.
    std::unordered_map<std::string_view, std::optional<std::size_t>> oldest;
    oldest.reserve(events.size());
    // The map's keys are views of the strings in `events`. A repeated id shares one slot, so the
    // count below comes from the map and not from the span.
    for (const std::string& event : events)
        oldest.emplace(event, std::nullopt);
    std::size_t unfound = oldest.size();
    // Intake appends items, so the first match for an event is its oldest; the scan stops once
    // every event has one.
    for (std::size_t i = 0; i < journal.items.size() && unfound > 0; ++i) {
        const Item& item = journal.items[i];
        if (item.status != "queued" || (listed && !listed->contains(item.key)))
            continue;
        const auto slot = oldest.find(item.event_id);
        if (slot != oldest.end() && !slot->second) {
            slot->second = i;
            --unfound;
        }
    }

    std::vector<std::size_t> order;
    const std::size_t start = rotation_start(journal, events);
    for (std::size_t k = 0; k < events.size(); ++k) {
        const auto& found = oldest.at(events[(start + k) % events.size()]);
        if (found)
            order.push_back(*found);
    }
    return order;
}

}  // namespace

std::vector<std::size_t> fair_pending(const Journal& journal, std::span<const std::string> events) {
    return pending_where(journal, events, nullptr);
}

std::vector<std::size_t> fair_pending(const Journal& journal, std::span<const std::string> events,
                                      const std::unordered_set<std::string>& listed) {
    return pending_where(journal, events, &listed);
}

// Turn 5 in a group of 3 picks member 5 % 3 = 2, so a counter stored for a larger group still
// lands inside this one. The group must not be empty, and the answer refers into it, not into the
// journal.
const state::StoredPreset& assign_turn(Journal& journal, std::size_t item,
                                       std::span<const state::StoredPreset> group) {
    const std::uint64_t turn = journal.config ? journal.config->next : 0;
    const state::StoredPreset& member = group[turn % group.size()];
    Item& assigned = journal.items[item];
    assigned.preset_name = member.preset.name;
    assigned.preset_id = member.preset.id;
    assigned.printer_id = member.preset.printer_id;
    assigned.printer_name = member.preset.printer_name;
    return member;
}

}  // namespace live_events
