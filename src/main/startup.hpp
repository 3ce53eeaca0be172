#pragma once
// Start-up and shutdown of the back end, shared by the windowed application and the test host.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "auth/cloud_settings.hpp"
#include "main/commands/backend.hpp"
#include "main/commands/print_system.hpp"
#include "platform/result.hpp"
#include "updates/updater.hpp"

namespace app {

inline constexpr std::string_view already_running_text =
    "This CORVANTA application is already running. Use its existing window.";
inline constexpr std::string_view lock_file_name = "print-app.lock";

struct StartupOptions {
    std::string app_identifier;
    // The data folder to use; without one, the per-user data folder of the identifier.
    std::optional<std::filesystem::path> data_dir;
    updates::UpdateSettings update_settings{};
    // The cloud account to use; without one, the build's.
    std::optional<auth::CloudSettings> cloud = std::nullopt;
};

// The self-update settings of this build's configuration.
updates::UpdateSettings configured_update_settings();

// Creates the data folder, takes the single-instance lock, recovers the jobs an earlier run left
// unfinished and builds the back-end record with runtimes that are not started. The first failing
// step answers its text, and the lock is given up again.
Result<std::shared_ptr<Backend>> start_backend(const StartupOptions& options);

// When the user asked to exit (the last window closed): a waiting sign-in is ended first, as it
// holds a blocking-pool thread the exit joins; then the exit-time update step, then the job
// sources are told to stop. Nothing here waits for them.
void on_exit_requested(Backend& backend);

// When the event loop ends: the job sources are told to stop (again, which changes nothing), and
// update transfers and the schedule end before the run time is stopped.
void on_exit(Backend& backend);

// This machine's print system: its CUPS queues and jobs under the print engine. The application
// and the test host hand it to their commands.
PrintSystem cups_print_system(std::shared_ptr<platform::SettingsDialog> dialog);

}  // namespace app
