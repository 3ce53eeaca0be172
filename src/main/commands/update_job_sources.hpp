#pragma once
// The job sources of the back-end record, as an update install asks whether any of them runs.
#include <memory>

#include "main/commands/backend.hpp"
#include "updates/install.hpp"

namespace app {

class BackendUpdateSources final : public updates::JobSources {
  public:
    explicit BackendUpdateSources(const Backend& backend) : backend_(backend) {}
    bool automation_running() const override;
    bool live_events_running() const override;
    Result<json::Tree> assistant_status() const override;

  private:
    const Backend& backend_;
};

}  // namespace app
