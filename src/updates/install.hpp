#pragma once
// Installing the ready update: on request ("Restart & update") or when the application exits with
// automatic updates on. The stored installer is verified again and handed to the self-update
// facility, which starts it and ends the process.
#include <functional>
#include <string_view>

#include "json/tree.hpp"
#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "updates/update_runtime.hpp"

namespace updates {

inline constexpr std::string_view job_source_running_text =
    "Stop monitoring and automated printing before installing an update.";
inline constexpr std::string_view lock_held_text =
    "Wait for the current print or settings operation to finish.";
inline constexpr std::string_view operation_running_text =
    "An update operation is already running.";
inline constexpr std::string_view not_ready_text = "Check for updates before installing again.";
inline constexpr std::string_view nothing_pending_text = "No downloaded update is ready.";
inline constexpr std::string_view unavailable_text =
    "Downloaded update is unavailable. Check again.";
inline constexpr std::string_view install_failed_text =
    "Could not install the update. The previous app is unchanged.";
inline constexpr std::string_view installing_message = "Installing the verified update…";

// The job sources an install must find stopped.
class JobSources {
  public:
    virtual ~JobSources() = default;
    virtual bool automation_running() const = 0;  // its `stopping` is not looked at
    virtual bool live_events_running() const = 0;
    virtual Result<json::Tree> assistant_status() const = 0;
};

// Starts the installer and ends the process; returns only when it could not start it.
using InstallerStarter = std::function<::Status(std::string_view bytes, bool restart)>;

// The facility's: the installer written to a private folder and started detached in the
// configured mode, then the process ends with exit code 0.
InstallerStarter facility_installer(const UpdateSettings& settings);

struct Installing {
    Runtime& runtime;
    const JobSources& sources;
    platform::AsyncLock& backend_lock;
    const InstallerStarter& start;
};

::Status idle(const JobSources& sources);

// Verifies "pending.exe" against the pending update and hands it over.
::Status install_pending(const Installing& installing, bool restart);

// The command: fails with its text; on success the process has ended.
platform::Task<::Status> update_install(Installing installing, platform::AsyncRuntime& async);

// The exit-time step; returns when it installs nothing.
void on_exit(const Installing& installing);

}  // namespace updates
