#pragma once
// The printer-group rule shared by live-event watching and the hot folder: one to three presets,
// each on its own printer, all with saved driver settings and the same paper.
#include <span>

#include "platform/result.hpp"
#include "state/preset.hpp"

namespace live_events {

// The first failing check, member by member in rotation order; changes nothing.
Status validate_group(std::span<const state::StoredPreset> group);

}  // namespace live_events
