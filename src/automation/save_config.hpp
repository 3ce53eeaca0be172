#pragma once
// Storing a hot-folder configuration in the journal without starting a run. The caller holds the
// back-end lock throughout.
#include <filesystem>

#include "automation/config.hpp"
#include "automation/controller.hpp"
#include "platform/result.hpp"

namespace automation {

// The controller's state after the commit, or the first refusal's text; a refusal leaves the
// journal file as it was.
Result<AutomationState> save_automation_config(const std::filesystem::path& data_dir,
                                               Controller& controller, AutomationConfig config);

}  // namespace automation
