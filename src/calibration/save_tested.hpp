#pragma once
// Saving a measured calibration: the adjustment of a confirmed test print, as its receipt holds it,
// applied to the draft the sheet was printed from and stored as a new preset or over the preset
// the calibration started from. Saving one test print twice answers its first result.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_io.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"
#include "state/saved_state.hpp"

namespace calibration {

// The writes of a save; tests replace them to make one fail.
struct SaveWriters {
    // The snapshot copy under the save key and the receipt's rewrite.
    platform::FileSystem* files = &platform::system_file_system();
    std::function<Status(const std::filesystem::path&, const state::SavedState&)> save_state =
        state::save_state;
};

// "cal-save-" and the SHA-256 of the job identifier: the snapshot identifier of the saved preset,
// by which a repeated save finds it even when its receipt could not be marked.
std::string save_key(std::string_view job_id);

Result<state::Preset> save_tested_to(const std::filesystem::path& data_dir, std::string_view job_id,
                                     std::string_view name, bool accept_future_clipping,
                                     const std::optional<std::string>& update_preset_id,
                                     const SaveWriters& writers = {});

}  // namespace calibration
