#pragma once
// The two journal changes that keep a sheet printing at most once: taking an event's poll in, and
// marking an item as being submitted with its receipt before anything reaches a printer.
#include <cstddef>
#include <string_view>
#include <vector>

#include "live_events/journal.hpp"
#include "platform/result.hpp"

namespace live_events {

inline constexpr std::string_view queued_message = "Waiting for download and size check.";
inline constexpr std::string_view excluded_message =
    "Existing sheet excluded when watching started.";
inline constexpr std::string_view submitting_message = "Submitting to the system print queue.";

// Ingests with existing sheets excluded on the event's very first poll (unless the configuration
// includes them), then records the event as watched.
Status ingest_poll(Journal& journal, std::string_view event_id, std::vector<Sheet> sheets,
                   std::string_view preset_name);

// Marks the item "submitting", advances the rotation and appends its receipt; answers the
// receipt's position in `attempts`. `group_size` is at least 1.
std::size_t begin_submission(Journal& journal, std::size_t item, std::size_t group_size);

}  // namespace live_events
