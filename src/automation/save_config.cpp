/*
 * Replaces the configuration in the journal once the controller, the lease, the settings and the
 * chosen presets have passed their checks. The lease is held until the function returns, so
 * loading, changing and committing form one step towards other instances.
 */
#include "automation/save_config.hpp"

#include <utility>
#include <vector>

#include "automation/commit.hpp"
#include "automation/journal.hpp"
#include "automation/run_lease.hpp"
#include "live_events/printer_group.hpp"
#include "state/saved_state.hpp"

namespace automation {
namespace {

Result<std::vector<state::StoredPreset>> rotation_presets(const std::filesystem::path& data_dir,
                                                          const AutomationConfig& config) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    std::vector<state::StoredPreset> presets;
    // Keeps the order of config.ids(); an id whose preset cannot be had fails the whole call.
    for (const std::string& id : config.ids())
        presets.push_back(*TRY(saved.preset(id)));
    return presets;
}

}  // namespace

Result<AutomationState> save_automation_config(const std::filesystem::path& data_dir,
                                               Controller& controller, AutomationConfig config) {
    TRY(controller.ensure_inactive());
    const platform::FileInstanceLock lease = TRY(acquire_lease(data_dir));
    AutomationConfig validated = TRY(validate_config(std::move(config), data_dir));
    const std::vector<state::StoredPreset> presets = TRY(rotation_presets(data_dir, validated));
    TRY(live_events::validate_group(presets));
    Journal journal = TRY(Journal::load(data_dir));
    // Only the configuration is replaced; the entries and the printer turn stay as loaded.
    journal.config = std::move(validated);
    TRY(commit(data_dir, journal, controller));
    return controller.state();
}

}  // namespace automation
