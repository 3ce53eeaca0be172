/*
 * Resolves what a watch start asked for into lists, checks the chosen events and carries the
 * printer rotation over from the previous run.
 */
#include "live_events/watch_config.hpp"

#include <algorithm>

#include "state/ids.hpp"

namespace live_events {

std::vector<std::string> Config::events() const {
    return event_list.empty() ? std::vector<std::string>{event} : event_list;
}

std::vector<std::string> Config::ids() const {
    return presets.empty() ? std::vector<std::string>{preset} : presets;
}

Status validate_events(const std::vector<std::string>& events) {
    if (events.empty() || events.size() > most_watched_events)
        return fail("Choose between one and 20 events.");
    for (auto it = events.begin(); it != events.end(); ++it) {
        TRY(state::validate_id(*it));
        // Searches only the entries before this one and gets `it` back when there is no match. In
        // a, b, a the third entry finds the first and fails.
        if (std::find(events.begin(), it, *it) != it)
            return fail("Choose each event only once.");
    }
    return {};
}

Config continue_rotation(Config started, const std::optional<Config>& previous) {
    // Counters that arrive in `started` are discarded; only `previous` can supply them.
    started.next = 0;
    started.last_event.reset();
    if (!previous)
        return started;
    const std::vector<std::string> group = started.ids();
    // The comparison includes order. A turn of 5 with three presets becomes 2, and `ids()` is
    // never empty, so the modulo cannot divide by zero.
    if (previous->ids() == group)
        started.next = previous->next % group.size();
    const std::vector<std::string> watched = started.events();
    if (previous->last_event &&
        std::find(watched.begin(), watched.end(), *previous->last_event) != watched.end())
        started.last_event = previous->last_event;
    return started;
}

}  // namespace live_events
