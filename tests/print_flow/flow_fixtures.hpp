#pragma once
// What the print-job flow tests share: a data folder with a settings-ready preset, the back end
// started on it, a state file that can fail a chosen save, and job sources that can refuse
// calibration.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "calibration/ensure_idle.hpp"
#include "main/commands/print_job_flow.hpp"
#include "main/startup.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"
#include "support/temp_folder.hpp"

namespace flow_fixtures {

// A state file that keeps every status it saved and can fail the save with a chosen number.
class RecordingStateFile final : public app::StateFile {
  public:
    int fail_save_number = 0;  // 1 for the first save; 0 for none
    std::string failure = "Could not save app data: No space left on device (os error 28)";

    Result<state::SavedState> load(const std::filesystem::path& data_dir) override {
        std::lock_guard hold(mutex_);
        events_.push_back("load");
        return state::load_state(data_dir);
    }
    Status save(const std::filesystem::path& data_dir, const state::SavedState& saved) override {
        std::lock_guard hold(mutex_);
        ++saves_;
        const std::string first = saved.jobs.empty() ? "" : saved.jobs.front().status;
        events_.push_back("save " + first);
        if (saves_ == fail_save_number)
            return fail(failure);
        return state::save_state(data_dir, saved);
    }
    std::vector<std::string> events() const {
        std::lock_guard hold(mutex_);
        return events_;
    }

  private:
    mutable std::mutex mutex_;
    int saves_ = 0;
    std::vector<std::string> events_;
};

class IdleSources final : public calibration::JobSources {
  public:
    bool live_events = false;
    Status automation_inactive() const override { return {}; }
    bool live_events_running() const override { return live_events; }
    Result<json::Tree> assistant_status() const override { return json::Tree{{"running", false}}; }
};

// A settings-ready preset of the given printer whose ticket file is the given text.
inline state::StoredPreset ready_preset(const std::filesystem::path& data_dir,
                                        const std::string& printer_name,
                                        const std::string& printer_id, const std::string& ticket) {
    state::StoredPreset stored;
    stored.preset.id = "preset-1";
    stored.preset.name = "Photo 6x8";
    stored.preset.printer_id = printer_id;
    stored.preset.printer_name = printer_name;
    stored.preset.settings_ready = true;
    stored.preset.summary =
        state::PrintSummary{"6x8", 152.4, 203.2, "portrait", 3, printer_name, std::string("color")};
    stored.snapshot_id = "snapshot-1";
    testing_support::write_file(state::snapshot_path(data_dir, "snapshot-1"), ticket);
    return stored;
}

inline void save_presets(const std::filesystem::path& data_dir,
                         std::vector<state::StoredPreset> presets) {
    state::SavedState saved;
    saved.presets = std::move(presets);
    const Status written = state::save_state(data_dir, saved);
    if (!written)
        throw std::runtime_error(written.error());
}

inline std::shared_ptr<app::Backend> start_backend(const std::filesystem::path& data_dir) {
    auto started = app::start_backend({"com.corvanta.assist.tests", data_dir});
    if (!started)
        throw std::runtime_error(started.error());
    return std::move(started).take();
}

inline std::vector<state::Job> saved_jobs(const std::filesystem::path& data_dir) {
    auto loaded = state::load_state(data_dir);
    if (!loaded)
        throw std::runtime_error(loaded.error());
    return loaded->jobs;
}

inline std::size_t spool_files(const std::filesystem::path& data_dir) {
    const auto folder = data_dir / "manual-spool";
    if (!std::filesystem::exists(folder))
        return 0;
    return std::distance(std::filesystem::directory_iterator(folder),
                         std::filesystem::directory_iterator());
}

}  // namespace flow_fixtures
