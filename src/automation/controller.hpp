#pragma once
// The one shared object through which the application sees and steers the hot folder: the status
// record the front end polls, whether a run is active or stopping, and the run's cancel flag.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/config.hpp"
#include "automation/journal.hpp"
#include "json/record.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace automation {

struct AutomationState {
    std::optional<AutomationConfig> config;
    bool running = false;
    bool stopping = false;
    std::optional<std::string> active_preset_id;
    std::vector<std::string> active_preset_ids;
    std::uint64_t next_printer = 0;
    std::optional<std::string> active_preset_name;
    std::optional<std::string> current_file;
    std::vector<Activity> activity;  // newest first, at most 100
    std::optional<std::string> error;
};

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct Runtime {
    AutomationState state;
    CancelFlag cancel;  // present from begin until finish
};

class Controller {
  public:
    // Loads and repairs the journal under the run lease. Never fails: what went wrong shows as
    // `error` of an idle state.
    explicit Controller(const std::filesystem::path& data_dir);

    void begin(AutomationConfig config, const state::StoredPreset& primary, CancelFlag cancel);
    void current(std::optional<std::string> file_name);
    void finish(std::optional<std::string> error);
    AutomationState stop();
    AutomationState state() const;
    ::Status ensure_inactive() const;
    ::Status ensure_preset_editable(std::string_view preset_id) const;
    // After a journal commit: its configuration, activity and rotation position.
    void publish(const Journal& journal);

  private:
    mutable std::mutex lock_;
    Runtime runtime_;
};

}  // namespace automation

template <>
struct json::Record<automation::AutomationState> {
    static constexpr std::string_view name = "AutomationState";
    static auto fields() {
        using S = automation::AutomationState;
        return std::tuple{json::optional("config", &S::config),
                          json::required("running", &S::running),
                          json::required("stopping", &S::stopping),
                          json::optional("activePresetId", &S::active_preset_id),
                          json::required("activePresetIds", &S::active_preset_ids),
                          json::required("nextPrinter", &S::next_printer),
                          json::optional("activePresetName", &S::active_preset_name),
                          json::optional("currentFile", &S::current_file),
                          json::required("activity", &S::activity),
                          json::optional("error", &S::error)};
    }
};
