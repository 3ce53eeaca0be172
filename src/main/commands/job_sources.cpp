/*
 * Adapts the back-end record to the interface the calibration guard queries. Each question goes to
 * the matching part of the record when it is asked, so answers are current and nothing is cached.
 */
#include "main/commands/job_sources.hpp"

#include <utility>

namespace app {
namespace {

class BackendJobSources final : public calibration::JobSources {
  public:
    explicit BackendJobSources(std::shared_ptr<const Backend> backend)
        : backend_(std::move(backend)) {}

    Status automation_inactive() const override {
        return backend_->automation_controller->ensure_inactive();
    }
    bool live_events_running() const override { return backend_->live_events_runtime->running(); }
    Result<json::Tree> assistant_status() const override {
        return assistant::assistant_status(*backend_->assistant_runtime);
    }

  private:
    // Shared ownership keeps the record alive for as long as the guard holds these sources.
    std::shared_ptr<const Backend> backend_;
};

}  // namespace

std::shared_ptr<const calibration::JobSources> backend_job_sources(
    std::shared_ptr<const Backend> backend) {
    return std::make_shared<BackendJobSources>(std::move(backend));
}

}  // namespace app
