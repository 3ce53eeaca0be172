#include "calibration/ensure_idle.hpp"

namespace calibration {
namespace {

constexpr const char* sources_running = "Stop monitoring and Assistant before calibration tests.";

// Only the boolean true counts: a status that merely looks truthy does not describe a running
// receiver.
bool reports_running(const json::Tree& status) {
    const auto running = status.find("running");
    return running != status.end() && running->is_boolean() && running->get<bool>();
}

}  // namespace

Status ensure_idle(const JobSources& sources) {
    TRY(sources.automation_inactive());
    if (sources.live_events_running())
        return fail(sources_running);
    const json::Tree status = TRY(sources.assistant_status());
    if (reports_running(status))
        return fail(sources_running);
    return {};
}

}  // namespace calibration
