#pragma once
// The job sources of the back-end record, as the calibration guard asks them whether any of them
// runs.
#include <memory>

#include "calibration/ensure_idle.hpp"
#include "main/commands/backend.hpp"

namespace app {

std::shared_ptr<const calibration::JobSources> backend_job_sources(
    std::shared_ptr<const Backend> backend);

}  // namespace app
