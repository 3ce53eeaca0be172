#pragma once
// The one print-job flow of the back end, shared by manual printing, the Assistant and the booth:
// one artwork file and one saved preset become at most one submission to the print queue, with a
// job record in the saved history at every step, so that after any failure or crash the history
// tells whether paper may have come out. Nothing is ever printed twice by itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calibration/ensure_idle.hpp"
#include "calibration/records.hpp"
#include "main/commands/backend.hpp"
#include "main/commands/state_file.hpp"
#include "native/bridge.hpp"
#include "platform/async_runtime.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"
#include "state/saved_state.hpp"

namespace app {

// What the caller asks for (the command's filePath, presetId, acceptMarginClipping, copies,
// expectedPreset and calibration).
struct PrintArguments {
    std::string file_path;
    std::string preset_id;  // a saved preset; for a trial also a calibration draft
    std::optional<bool> accept_margin_clipping;
    std::optional<std::uint32_t> copies;
    std::optional<std::string> expected_preset;  // the preset signature the user was shown
    std::optional<calibration::Trial> calibration;
};

// What the flow uses of the running application.
struct PrintApplication {
    native::Bridge bridge;
    // Asked before a calibration test print; required when one is given.
    std::shared_ptr<const calibration::JobSources> job_sources;
    // The saved state and the spool copy's writes. Tests replace them to make a step fail.
    StateFile* state_file = &saved_state_file();
    platform::FileSystem* files = &platform::system_file_system();
};

// Answers the job record once the print queue accepted the submission, else the error text. It
// waits for the back-end lock itself and holds it from before it loads the saved state until after
// its last save, so the caller must not hold it. Prints wait for each other in arrival order.
platform::Task<Result<state::Job>> print_file(PrintApplication application,
                                              std::shared_ptr<Backend> backend,
                                              PrintArguments arguments);

}  // namespace app
