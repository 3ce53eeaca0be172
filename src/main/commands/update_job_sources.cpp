/*
 * Each answer is read from the back end at the moment of the call and nothing is cached, so the
 * Backend must outlive this object.
 */
#include "main/commands/update_job_sources.hpp"

namespace app {

bool BackendUpdateSources::automation_running() const {
    return backend_.automation_controller->state().running;
}

bool BackendUpdateSources::live_events_running() const {
    return backend_.live_events_runtime->running();
}

Result<json::Tree> BackendUpdateSources::assistant_status() const {
    return assistant::assistant_status(*backend_.assistant_runtime);
}

}  // namespace app
