#pragma once
// "state.json" as the print-job flow reads and writes it. Tests put a double in its place to make a
// chosen save fail; the application uses the saved state's own load and save.
#include <filesystem>

#include "platform/result.hpp"
#include "state/saved_state.hpp"

namespace app {

class StateFile {
  public:
    virtual ~StateFile() = default;
    virtual Result<state::SavedState> load(const std::filesystem::path& data_dir) = 0;
    virtual Status save(const std::filesystem::path& data_dir, const state::SavedState& state) = 0;
};

// state::load_state and state::save_state.
StateFile& saved_state_file();

}  // namespace app
