#include "main/startup.hpp"

#include <system_error>

#include "main/app_config.hpp"
#include "main/commands/account_commands.hpp"
#include "main/commands/data_folder_tidy.hpp"
#include "main/commands/update_job_sources.hpp"
#include "platform/crypto_library.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "platform/curl_exit.hpp"
#include "platform/file_folders.hpp"
#include "platform/file_lease.hpp"
#include "platform/system_error.hpp"
#include "state/saved_state.hpp"
#include "updates/preferences.hpp"
#include "windows_print/windows_engine.hpp"

namespace app {

namespace {

Result<std::filesystem::path> chosen_data_dir(const StartupOptions& options) {
    if (!options.data_dir)
        return resolve_data_folder(options.app_identifier);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(*options.data_dir, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return absolute;
}

// Only a lock held by another open file means another instance; any other failure is reported as
// itself, so that the user is not told something false.
Result<platform::FileInstanceLock> take_instance_lock(const std::filesystem::path& data_dir) {
    auto lock = TRY(platform::FileInstanceLock::try_acquire(data_dir / lock_file_name));
    if (!lock)
        return fail(std::string(already_running_text));
    return std::move(*lock);
}

void tell_job_sources_to_stop(Backend& backend) {
    backend.automation_controller->stop();
    backend.live_events_runtime->request_stop();
    // A watcher's download or events request would hold the exit, and the instance lock, until its
    // time-out; the sheet stays queued for the next run.
    platform::end_transfers_for_exit();
    // An idle receiver's threads end within a sleep of theirs; a request or print in progress is
    // not waited for.
    assistant::stop_at_exit(*backend.assistant_runtime, std::chrono::milliseconds(2000));
}

}  // namespace

Result<std::shared_ptr<Backend>> start_backend(const StartupOptions& options) {
    platform::keep_crypto_library_to_exit();
    platform::ignore_lease_signals();
    const std::filesystem::path data_dir = TRY(chosen_data_dir(options));
    TRY(platform::create_folders(data_dir));
    platform::FileInstanceLock lock_file = TRY(take_instance_lock(data_dir));
    TRY(state::recover_pending_manual(data_dir));
    auto backend_lock = std::make_shared<platform::AsyncLock>();
    {
        // Nothing else runs yet; the lock is held all the same, as by every other writer here.
        const auto held = backend_lock->try_once();
        tidy_data_folder(data_dir, TRY(state::load_state(data_dir)));
    }

    auto assistant_runtime = std::make_shared<assistant::AssistantRuntime>();
    auto automation_controller = std::make_shared<automation::Controller>(data_dir);
    auto auth_state =
        std::make_shared<auth::AuthState>(auth::AuthState{std::make_shared<auth::Runtime>(
            options.app_identifier, data_dir, options.cloud.value_or(build_cloud_settings()))});
    auto live_events_runtime = std::make_shared<live_events::Runtime>();
    auto backend = std::make_shared<Backend>(Backend{
        .data_dir = data_dir,
        .backend_lock = std::move(backend_lock),
        .automation_controller = std::move(automation_controller),
        .live_events_runtime = std::move(live_events_runtime),
        .assistant_runtime = std::move(assistant_runtime),
        .auth_state = std::move(auth_state),
        .update_runtime = nullptr,  // made last, after the record
        .lock_file = std::move(lock_file),
    });
    backend->update_runtime =
        updates::initialize(data_dir, options.app_identifier, options.update_settings);
    return backend;
}

void on_exit_requested(Backend& backend) {
    end_pending_sign_in(backend);
    const BackendUpdateSources sources(backend);
    const updates::InstallerStarter start =
        updates::facility_installer(backend.update_runtime->settings());
    updates::on_exit({*backend.update_runtime, sources, *backend.backend_lock, start});
    tell_job_sources_to_stop(backend);
}

void on_exit(Backend& backend) {
    tell_job_sources_to_stop(backend);
    backend.update_runtime->stopping = true;
}

updates::UpdateSettings configured_update_settings() {
    const AppConfig config = build_config();
    return {config.updater.endpoints, config.updater.pubkey, std::nullopt, config.version,
            config.updater.windows_install_mode};
}

PrintSystem cups_print_system(std::shared_ptr<platform::SettingsDialog> dialog) {
    std::shared_ptr<platform::Spooler> spooler = platform::cups_spooler(std::move(dialog));
    return PrintSystem{spooler,
                       windows_print::windows_engine(spooler, platform::cups_document_sinks())};
}

}  // namespace app
