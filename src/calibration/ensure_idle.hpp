#pragma once
// Calibration waits until no automatic job source runs. The shell answers the three questions from
// its Backend record and the registered Assistant runtime; each answer is read under that source's
// own lock at the moment it is asked.
#include "json/tree.hpp"
#include "platform/result.hpp"

namespace calibration {

class JobSources {
  public:
    virtual ~JobSources() = default;

    // automation::Controller::ensure_inactive of the Backend record's controller.
    virtual Status automation_inactive() const = 0;
    // live_events::Runtime::running of the Backend record's runtime.
    virtual bool live_events_running() const = 0;
    // assistant::assistant_status of the Assistant runtime, or why it could not be read.
    virtual Result<json::Tree> assistant_status() const = 0;
};

// Asks the hot-folder automation, live events and the Assistant, in this order, and answers the
// first refusal; later sources are not asked once one refuses.
Status ensure_idle(const JobSources& sources);

}  // namespace calibration
