#pragma once
// Start-up tidying of the data folder: spool copies that no job names any more and
// write-temporaries that an earlier process left behind.
#include <filesystem>

#include "state/saved_state.hpp"

namespace app {

// Deletes the spool copies in the manual spool folder whose job is not in `state`, and every
// write-temporary below the data folder made by another process. A file a job names is kept.
void tidy_data_folder(const std::filesystem::path& data_dir, const state::SavedState& state);

}  // namespace app
