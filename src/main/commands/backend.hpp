#pragma once
// The one back-end record of the process, made by start-up and shared by every command: the data
// folder, the back-end lock and the long-lived runtimes of the job sources.
#include <filesystem>
#include <memory>

#include "assistant/assistant_runtime.hpp"
#include "auth/runtime.hpp"
#include "automation/controller.hpp"
#include "live_events/live_events_runtime.hpp"
#include "platform/async_lock.hpp"
#include "platform/file_instance_lock.hpp"
#include "updates/install.hpp"
#include "updates/update_runtime.hpp"

namespace app {

struct Backend {
    std::filesystem::path data_dir;  // absolute; exists once start-up succeeded
    // One holder, admitted in arrival order; guards no data of its own. Prints and most commands
    // that read or change the saved state wait for it; installing an update only tries it.
    std::shared_ptr<platform::AsyncLock> backend_lock;
    std::shared_ptr<automation::Controller> automation_controller;
    std::shared_ptr<live_events::Runtime> live_events_runtime;
    std::shared_ptr<assistant::AssistantRuntime> assistant_runtime;
    std::shared_ptr<auth::AuthState> auth_state;
    std::shared_ptr<updates::Runtime> update_runtime;
    // "print-app.lock", exclusively locked; never read or written. Keeping it open keeps the lock.
    platform::FileInstanceLock lock_file;
};

}  // namespace app
