/*
 * Runs the printer's settings dialog for one preset and stores what the user confirms.
 * open_print_settings holds the back-end lock throughout: it loads the state, prepares a new
 * snapshot file, waits for the helper, and passes the response to settle. Only a confirmed
 * response reaches apply_confirmed, which checks it before it changes and saves the state.
 * tidy_snapshots comes last, because which file may go depends on whether that save succeeded.
 */
#include "main/commands/print_settings_command.hpp"

#include <sys/stat.h>

#include <optional>
#include <system_error>
#include <utility>

#include "main/commands/command_reply.hpp"
#include "main/commands/helper_path.hpp"
#include "main/commands/preset_in_use.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/request_builder.hpp"
#include "main/commands/snapshot_files.hpp"
#include "native/records/validate_summary.hpp"
#include "platform/async_lock.hpp"
#include "platform/system_error.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace app {
namespace {

// What the settings dialog is run with: a fresh snapshot file for whatever the user confirms.
struct DialogCall {
    std::filesystem::path program;
    // Its snapshot_path names the same file as the field below once prepare_dialog is done.
    native::HelperRequest request;
    std::string snapshot_id;
    std::filesystem::path snapshot_path;
};

// Follows symbolic links, as stat does. A path that is missing or cannot be examined counts as no
// regular file.
bool regular_file_at(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The copy keeps the preset as it was before the dialog. It supplies the answer after a cancel,
// and the old snapshot id after apply_confirmed has changed the loaded state.
Result<state::StoredPreset> stored_copy(state::SavedState& saved, std::string_view preset_id) {
    const state::StoredPreset* stored = TRY(saved.preset(preset_id));
    return *stored;
}

// The dialog is about the driver's settings alone: the preset's colour settings do not travel
// with it, so a colour setup that is not usable never keeps the dialog from opening.
state::StoredPreset with_default_color(state::StoredPreset stored) {
    stored.preset.color_management = color::ColorManagement{};
    return stored;
}

// The dialog starts from the saved settings: they are copied into the new file first.
Status prepare_snapshot(const state::StoredPreset& stored,
                        const std::filesystem::path& saved_ticket,
                        const std::filesystem::path& new_ticket) {
    std::error_code error;
    std::filesystem::create_directories(new_ticket.parent_path(), error);
    if (error)
        return fail("Could not prepare printer settings: " +
                    platform::system_error_text(error.value()));
    // A preset without ready settings, or whose file is gone, is no error: the dialog then starts
    // with no file at the new path.
    if (!stored.preset.settings_ready || !regular_file_at(saved_ticket))
        return {};
    if (!std::filesystem::copy_file(saved_ticket, new_ticket, error)) {
        // A separate error code, so that the removal does not overwrite the reason for the failed
        // copy, which the message below still needs.
        std::error_code ignored;
        std::filesystem::remove(new_ticket, ignored);  // no half copy stays behind
        return fail("Could not copy saved printer settings: " +
                    platform::system_error_text(error.value()));
    }
    return {};
}

// Settles the helper, the request and the new file before the dialog is shown. The saved file is
// only read, so a cancel or a failure leaves the old settings intact.
Result<DialogCall> prepare_dialog(const std::filesystem::path& data_dir,
                                  const state::StoredPreset& stored,
                                  const native::Printer& printer) {
    DialogCall call;
    call.program = TRY(helper_path());
    call.request =
        TRY(request_for(data_dir, with_default_color(stored), printer, std::nullopt, false));
    call.snapshot_id = state::unique_id("snapshot");
    call.snapshot_path = state::snapshot_path(data_dir, call.snapshot_id);
    // At this point the request still names the preset's saved snapshot, which is the source of
    // the copy. The path must not be replaced before this call, or the new file would be copied
    // from itself.
    TRY(prepare_snapshot(stored, call.request.snapshot_path, call.snapshot_path));
    call.request.snapshot_path = call.snapshot_path.string();
    return call;
}

// Tests the response fully before touching the state: a summary must be present and valid for this
// printer, and the snapshot file must exist. If the save then fails, the error makes
// tidy_snapshots remove the new file and keep the old one.
Result<SettingsResult> apply_confirmed(const std::filesystem::path& data_dir,
                                       state::SavedState& saved, const std::string& preset_id,
                                       const DialogCall& call,
                                       const native::HelperResponse& response,
                                       const std::string& printer_name) {
    if (!response.summary)
        return fail("The native print panel did not return saved settings.");
    TRY(native::validate_summary(*response.summary, printer_name));
    if (!regular_file_at(call.snapshot_path))
        return fail("The native print panel did not save a settings snapshot.");
    // A pointer into the loaded state this time, not a copy, so that the change is part of what
    // save_state writes.
    state::StoredPreset* stored = TRY(saved.preset(preset_id));
    stored->apply_native_settings(call.snapshot_id, *response.summary);
    TRY(state::save_state(data_dir, saved));
    return SettingsResult{true, stored->preset};
}

Result<SettingsResult> settle(const std::filesystem::path& data_dir, state::SavedState& saved,
                              const state::StoredPreset& stored, const DialogCall& call,
                              Result<native::HelperResponse> response,
                              const std::string& printer_name) {
    if (!response)
        return fail(std::move(response).error());
    // A cancel is a success with saved set to false, and carries the preset as it was before the
    // dialog.
    if (response->cancelled)
        return SettingsResult{false, stored.preset};
    return apply_confirmed(data_dir, saved, stored.preset.id, call, *response, printer_name);
}

// Whatever the outcome, exactly one of the two files is left: the one the saved state names.
void tidy_snapshots(const std::filesystem::path& data_dir, const Result<SettingsResult>& result,
                    const std::optional<std::string>& old_snapshot_id,
                    const std::string& new_snapshot_id) {
    // A result with a value is not enough, since a cancel has one too. For example, after a
    // confirmed change from snapshot A to B, A is removed; after a cancel or an error, B is. A
    // preset that had no snapshot leaves nothing old to remove.
    if (result && result->saved) {
        if (old_snapshot_id)
            remove_snapshot(data_dir, *old_snapshot_id);
        return;
    }
    remove_snapshot(data_dir, new_snapshot_id);
}

}  // namespace

platform::Task<Result<SettingsResult>> open_print_settings(native::Bridge bridge,
                                                           std::shared_ptr<Backend> backend,
                                                           std::string preset_id) {
    // Refuses at once when the preset is in use, without waiting for the lock. The test is
    // repeated under the lock because the preset may have come into use during the wait.
    Status editable = ensure_preset_editable(*backend, preset_id);
    if (!editable)
        co_return fail(std::move(editable).error());
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    editable = ensure_preset_editable(*backend, preset_id);
    if (!editable)
        co_return fail(std::move(editable).error());

    // The reference stays valid across the suspensions below, because this coroutine holds its own
    // share of the back end.
    const std::filesystem::path& data_dir = backend->data_dir;
    Result<state::SavedState> saved = state::load_state(data_dir);
    if (!saved)
        co_return fail(std::move(saved).error());
    Result<state::StoredPreset> stored = stored_copy(*saved, preset_id);
    if (!stored)
        co_return fail(std::move(stored).error());
    auto finding = native::printer(bridge, stored->preset.printer_id);
    CO_TRY(printer, finding);
    Result<DialogCall> call = prepare_dialog(data_dir, *stored, *printer);
    if (!call)
        co_return fail(std::move(call).error());

    auto asking = native::invoke(std::move(bridge), call->program, "settings", call->request);
    // A failed call is not returned from here: it has to pass through settle and tidy_snapshots,
    // or the prepared snapshot file would stay behind.
    Result<native::HelperResponse> response = co_await std::move(asking);
    Result<SettingsResult> result =
        settle(data_dir, *saved, *stored, *call, std::move(response), printer->name);
    // Takes the old id from the copy made before the dialog; the loaded state may already name the
    // new one.
    tidy_snapshots(data_dir, result, stored->snapshot_id, call->snapshot_id);
    co_return result;
}

platform::Task<CommandReply> open_print_settings_command(CommandContext context,
                                                         Arguments arguments) {
    auto opening = open_print_settings(print_bridge(context), std::move(context.backend),
                                       arguments.value("presetId").get<std::string>());
    Result<SettingsResult> result = co_await std::move(opening);
    co_return command_reply(std::move(result));
}

}  // namespace app
