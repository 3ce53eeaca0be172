/*
 * Saves and deletes presets as a read, change and write of the whole saved state, done while the
 * back-end lock is held. Each public operation asks whether the preset is in use, waits for the
 * lock, asks again and then hands over to a plain function that loads, edits and stores the state.
 * Snapshot files are removed last, after the state that stopped naming them has been stored. The
 * command functions convert arguments and results around these operations.
 */
#include "main/commands/preset_commands.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "color/profile_store.hpp"
#include "json/tree.hpp"
#include "main/commands/command_reply.hpp"
#include "main/commands/preset_in_use.hpp"
#include "main/commands/print_bridge.hpp"
#include "main/commands/snapshot_files.hpp"
#include "platform/async_lock.hpp"
#include "state/saved_state.hpp"

namespace app {
namespace {

// A form without an id describes a preset that doesn't exist yet, so no job source can be holding
// it.
Status ensure_form_editable(const Backend& backend, const state::PresetInput& form) {
    if (!form.id)
        return {};
    return ensure_preset_editable(backend, *form.id);
}

// The form's own rules, then its managed profile, which must still be the file it was imported
// as; the verified profile itself is not needed here.
Status check_form(const std::filesystem::path& data_dir, const state::PresetInput& form) {
    TRY(form.validate());
    const color::ColorManagement& color = form.color_management;
    // A profile is verified just when the application manages colour and names one; in other cases
    // a profile id left in the form is not looked at.
    if (color.mode == color::ColorMode::Application && color.profile_id)
        TRY(color::verified_profile(data_dir, *color.profile_id));
    return {};
}

// Empty both when the preset is unknown and when it has no snapshot; callers treat the two alike,
// as nothing to remove.
std::optional<std::string> stored_snapshot(state::SavedState& saved, std::string_view preset_id) {
    auto found = saved.preset(preset_id);
    if (!found)
        return std::nullopt;
    return (*found)->snapshot_id;
}

Result<state::Preset> save_form(const std::filesystem::path& data_dir, state::PresetInput form,
                                std::string printer_name) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    // Read before the upsert, which takes the form and may replace the stored snapshot id.
    const std::optional<std::string> old_snapshot =
        form.id ? stored_snapshot(saved, *form.id) : std::nullopt;
    state::Preset preset = TRY(saved.upsert_preset(std::move(form), std::move(printer_name)));
    // Stored before any file is removed: if the write fails, the state on disk still names the old
    // snapshot, and that file must still exist. For example, going from snapshot A to B removes A
    // only after B is recorded, while A to A removes nothing.
    TRY(state::save_state(data_dir, saved));
    // Only a snapshot the saved preset no longer names goes: a rename keeps its driver settings.
    if (old_snapshot && stored_snapshot(saved, preset.id) != old_snapshot)
        remove_snapshot(data_dir, *old_snapshot);
    return preset;
}

Status delete_saved_preset(const std::filesystem::path& data_dir, const std::string& preset_id) {
    state::SavedState saved = TRY(state::load_state(data_dir));
    // An unknown id ends here, before anything is changed or written.
    const state::StoredPreset* found = TRY(saved.preset(preset_id));
    // Copied out, because the erase below invalidates the pointer to the stored preset.
    const std::optional<std::string> snapshot = found->snapshot_id;
    std::erase_if(saved.presets,
                  [&](const state::StoredPreset& stored) { return stored.preset.id == preset_id; });
    if (saved.selected_preset_id == preset_id)
        saved.selected_preset_id.reset();
    // As with saving, the state goes first, so a failed write leaves the preset together with its
    // snapshot file.
    TRY(state::save_state(data_dir, saved));
    if (snapshot)
        remove_snapshot(data_dir, *snapshot);
    return {};
}

}  // namespace

platform::Task<Result<state::Preset>> save_preset(native::Bridge bridge,
                                                  std::shared_ptr<Backend> backend,
                                                  state::PresetInput form) {
    Status editable = ensure_form_editable(*backend, form);
    if (!editable)
        co_return fail(std::move(editable).error());
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // A job source may have taken the preset while this coroutine waited for the lock, so the
    // first answer can be out of date.
    editable = ensure_form_editable(*backend, form);
    if (!editable)
        co_return fail(std::move(editable).error());
    Status checked = check_form(backend->data_dir, form);
    if (!checked)
        co_return fail(std::move(checked).error());
    // The lookup supplies the printer name stored with the preset, so a form whose printer can't
    // be found is not saved.
    auto finding = native::printer(std::move(bridge), form.printer_id);
    CO_TRY(printer, finding);
    co_return save_form(backend->data_dir, std::move(form), std::move(printer->name));
}

platform::Task<Status> delete_preset(std::shared_ptr<Backend> backend, std::string preset_id) {
    Status editable = ensure_preset_editable(*backend, preset_id);
    if (!editable)
        co_return editable;
    auto waiting = backend->backend_lock->wait();
    const platform::AsyncLock::Guard holding = co_await std::move(waiting);
    // Repeated for the same reason as when saving: the wait may have been long enough for a job to
    // start.
    editable = ensure_preset_editable(*backend, preset_id);
    if (!editable)
        co_return editable;
    co_return delete_saved_preset(backend->data_dir, preset_id);
}

platform::Task<CommandReply> save_preset_command(CommandContext context, Arguments arguments) {
    Result<state::PresetInput> form =
        json::from_tree<state::PresetInput>(arguments.value("preset"));
    if (!form)
        co_return fail(std::move(form).error());
    // The bridge is built from members of the context other than the backend, so the order in
    // which these arguments are evaluated doesn't matter.
    auto saving = save_preset(print_bridge(context), std::move(context.backend), std::move(*form));
    Result<state::Preset> saved = co_await std::move(saving);
    co_return command_reply(std::move(saved));
}

platform::Task<CommandReply> delete_preset_command(CommandContext context, Arguments arguments) {
    auto deleting =
        delete_preset(std::move(context.backend), arguments.value("presetId").get<std::string>());
    Status deleted = co_await std::move(deleting);
    co_return command_reply(std::move(deleted));
}

}  // namespace app
