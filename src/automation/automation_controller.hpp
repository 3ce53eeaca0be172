#pragma once
// The hot-folder automation's controller as start-up creates it. Nothing can start a run in this
// build yet, so the controller is never running: it refuses nothing, and stopping it changes
// nothing.
#include <filesystem>
#include <string_view>
#include <utility>

#include "platform/result.hpp"

namespace automation {

struct AutomationState {
    bool running = false;
    bool stopping = false;
};

class Controller {
  public:
    explicit Controller(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

    AutomationState stop() { return state(); }
    AutomationState state() const { return AutomationState{}; }
    Status ensure_preset_editable(std::string_view /*preset_id*/) const { return {}; }
    Status ensure_inactive() const { return {}; }

  private:
    std::filesystem::path data_dir_;
};

}  // namespace automation
