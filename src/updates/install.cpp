#include "updates/install.hpp"

#include <system_error>

#include "platform/file_read.hpp"
#include "platform/process_installer.hpp"
#include "state/atomic_write.hpp"
#include "updates/verify.hpp"
#include "updates/windows_update.hpp"

namespace updates {

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Claims `install_running`, giving way to a running check.
bool claim_install(Runtime& runtime) {
    if (runtime.install_running.exchange(true))
        return false;
    if (runtime.check_running.load()) {
        runtime.install_running = false;
        return false;
    }
    return true;
}

}  // namespace

InstallerStarter facility_installer(const UpdateSettings& settings) {
    return [mode = settings.install_mode, runner = settings.installer_runner](
               std::string_view bytes, bool restart) -> ::Status {
        TRY(platform::launch_installer(bytes, {mode, restart, runner}));
        platform::exit_after_install();
    };
}

::Status idle(const JobSources& sources) {
    const json::Tree assistant = TRY(sources.assistant_status());
    const bool assistant_running = assistant.is_object() && assistant.contains("running") &&
                                   assistant["running"].is_boolean() &&
                                   assistant["running"].get<bool>();
    if (sources.automation_running() || sources.live_events_running() || assistant_running)
        return fail(std::string(job_source_running_text));
    return {};
}

::Status install_pending(const Installing& installing, bool restart) {
    Runtime& runtime = installing.runtime;
    TRY(idle(installing.sources));
    if (runtime.status().phase != "ready")
        return fail(std::string(not_ready_text));
    const std::optional<UpdateDescription> update = runtime.pending();
    if (!update)
        return fail(std::string(nothing_pending_text));
    const std::filesystem::path root = update_root(runtime);
    // Bounded and without blocking: a pipe or a huge file in its place must not hold up an exit;
    // one byte past the limit is enough for the size test to refuse it.
    platform::FileContent installer =
        platform::read_file_head(root / "pending.exe", max_installer_bytes + 1);
    if (installer.error_number != 0)
        return fail(std::string(unavailable_text));
    const std::string key = TRY(pubkey(runtime.settings().pubkey));
    TRY(verify(bytes_of(installer.bytes), update->signature, key));
    // The bytes that verified are the ones tested and started; the file is not opened again.
    TRY(windows_update::validate(bytes_of(installer.bytes), update->version));
    runtime.set("installing", installing_message);
    if (!installing.start(installer.bytes, restart))
        return fail(std::string(install_failed_text));
    runtime.set_pending(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove(root / "pending.exe", ignored);
    std::filesystem::remove(root / "pending.json", ignored);
    return {};
}

platform::Task<::Status> update_install(Installing installing, platform::AsyncRuntime& async) {
    auto held = installing.backend_lock.try_once();
    if (!held)
        co_return fail(std::string(lock_held_text));
    Runtime& runtime = installing.runtime;
    if (::Status ready = idle(installing.sources); !ready)
        co_return ready;
    if (!claim_install(runtime))
        co_return fail(std::string(operation_running_text));
    // The file read and the signature test of up to 150 MiB go to the blocking pool.
    auto install = [&installing] { return install_pending(installing, true); };
    ::Status installed = co_await platform::run_blocking(async, std::move(install));
    // Success has ended the process; only a facility that returns gets here.
    runtime.install_running = false;
    if (!installed)
        runtime.set("error", installed.error());
    co_return installed;
}

void on_exit(const Installing& installing) {
    Runtime& runtime = installing.runtime;
    if (!runtime.status().automatic || runtime.check_running.load() ||
        runtime.install_running.load() || !runtime.pending())
        return;
    auto held = installing.backend_lock.try_once();
    if (!held || !idle(installing.sources) || !claim_install(runtime))
        return;
    const ::Status installed = install_pending(installing, false);
    if (!installed) {
        runtime.set("error", installed.error());
        (void)state::atomic_write(update_root(runtime) / "last-error.txt", installed.error());
    }
    runtime.install_running = false;
}

}  // namespace updates
