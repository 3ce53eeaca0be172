/*
 * Forwards the state file interface to the real load and save functions, through one shared
 * object.
 */
#include "main/commands/state_file.hpp"

namespace app {
namespace {

class SavedStateFile final : public StateFile {
  public:
    Result<state::SavedState> load(const std::filesystem::path& data_dir) override {
        return state::load_state(data_dir);
    }
    Status save(const std::filesystem::path& data_dir, const state::SavedState& state) override {
        return state::save_state(data_dir, state);
    }
};

}  // namespace

StateFile& saved_state_file() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid.
    static SavedStateFile instance;
    return instance;
}

}  // namespace app
