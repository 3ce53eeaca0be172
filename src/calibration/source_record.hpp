#pragma once
#include <filesystem>
#include <string_view>

#include "platform/result.hpp"
#include "state/preset.hpp"
#include "state/saved_state.hpp"

namespace calibration {

// The stored record a calibration step works on: the draft file for a draft identifier, otherwise
// a copy of the saved preset. The saved state is consulted only for identifiers that are not
// drafts, so callers that handle drafts only may pass an empty one.
Result<state::StoredPreset> source_record(const std::filesystem::path& data_dir,
                                          state::SavedState& saved_state,
                                          std::string_view preset_id);

}  // namespace calibration
