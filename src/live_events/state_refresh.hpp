#pragma once
// The view rebuilt from a watch folder's journal while watching does not run.
#include <filesystem>

#include "events_api/records.hpp"
#include "live_events/live_events_runtime.hpp"
#include "live_events/view.hpp"

namespace live_events {

// Takes the folder's lease, loads the journal, saves it so its repairs reach the disk, publishes
// it with its configuration's events and presets, and answers the view. While watching runs the
// view is answered as it is and nothing is read.
Result<View> refresh_state(Runtime& runtime, const std::filesystem::path& folder,
                           events_api::Source source);

}  // namespace live_events
