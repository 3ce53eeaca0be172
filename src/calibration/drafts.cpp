/*
 * Creates, rewrites, clones and deletes calibration drafts, each a JSON record that may name a
 * snapshot file and may have an origin record beside it. Creation copies the snapshot, writes the
 * draft and then its origin; moving to another printer clears the settings and drops the old
 * snapshot. Identifiers are checked before they become file names, and files are ordered so that a
 * record is written before the snapshot it no longer names is deleted.
 */
#include "calibration/drafts.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <span>
#include <system_error>

#include "assistant/preset_signature.hpp"
#include "calibration/digest.hpp"
#include "calibration/folders.hpp"
#include "calibration/source_record.hpp"
#include "platform/file_folders.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_text.hpp"
#include "state/atomic_write.hpp"
#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace calibration {
namespace {

// Whether a file is at the path: nothing answers "not there", a failed look the system's text.
Result<bool> file_exists(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return true;
    // Only ENOENT means absent. Other errors, such as a denied folder, must not pass for a missing
    // file, because callers reset settings or report a discard as done on that answer.
    if (errno == ENOENT)
        return false;
    return fail(platform::last_system_error_text());
}

// For clean-up that must not turn a finished operation into a failure; a missing file is no error
// either.
void remove_ignoring_failure(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The draft no longer has settings of its own; which files go is the caller's.
void reset_settings(state::StoredPreset& draft) {
    draft.snapshot_id.reset();
    draft.preset.settings_ready = false;
    draft.preset.summary.reset();
    draft.preset.color_management.driver_color_management_disabled = false;
}

// Looks the source up by identifier in the state as it is on disk now. A match with a different
// signature fails, since the caller's copy is out of date; no match yields an empty optional, and
// create_draft then writes no origin.
Result<std::optional<DraftOrigin>> origin_of(const std::filesystem::path& data_dir,
                                             const state::StoredPreset& source) {
    const state::SavedState saved = TRY(state::load_state(data_dir));
    for (const state::StoredPreset& stored : saved.presets) {
        if (stored.preset.id != source.preset.id)
            continue;
        const std::string signature = assistant::preset_signature(stored);
        if (signature != assistant::preset_signature(source))
            return fail("The original preset changed. Restart calibration.");
        std::optional<std::string> fingerprint = TRY(snapshot_fingerprint(data_dir, stored));
        return std::optional<DraftOrigin>(
            DraftOrigin{stored.preset.id, signature, std::move(fingerprint)});
    }
    return std::optional<DraftOrigin>();
}

// The draft's own copy of the source's snapshot file, or no settings when that file is gone.
Status copy_snapshot(const std::filesystem::path& data_dir, const std::string& source_id,
                     state::StoredPreset& draft) {
    TRY(state::validate_id(source_id));
    const std::filesystem::path source = state::snapshot_path(data_dir, source_id);
    if (!TRY(file_exists(source))) {
        reset_settings(draft);
        return {};
    }
    // The copy gets a fresh identifier, so deleting or replacing the draft's snapshot never
    // touches the source's file.
    std::string copy_id = state::unique_id("snapshot");
    const std::filesystem::path copy = state::snapshot_path(data_dir, copy_id);
    TRY(platform::create_folders(copy.parent_path()));
    std::error_code error;
    if (!std::filesystem::copy_file(source, copy, error)) {
        remove_ignoring_failure(copy);  // no half copy stays behind
        return fail(platform::system_error_text(error.value()));
    }
    // Set only after the copy succeeded; until then the draft still carries the source's
    // identifier.
    draft.snapshot_id = std::move(copy_id);
    return {};
}

Status write_origin(const std::filesystem::path& data_dir, std::string_view draft_id,
                    const DraftOrigin& origin) {
    const std::filesystem::path path = TRY(origin_path(data_dir, draft_id));
    return state::atomic_write(path, json::to_compact(origin));
}

// Stale means the draft promises settings that can't be found: it is marked ready but names no
// snapshot, or it names one whose file is gone. A draft with neither snapshot nor ready flag is
// not stale, so it isn't rewritten for nothing.
Result<bool> settings_stale(const std::filesystem::path& data_dir,
                            const state::StoredPreset& draft) {
    if (!draft.snapshot_id)
        return draft.preset.settings_ready;
    TRY(state::validate_id(*draft.snapshot_id));
    return !TRY(file_exists(state::snapshot_path(data_dir, *draft.snapshot_id)));
}

// A view without a copy: the text must outlive the span and stay unchanged.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Status write_draft(const std::filesystem::path& data_dir, const state::StoredPreset& draft) {
    const std::filesystem::path path = TRY(draft_path(data_dir, draft.preset.id));
    TRY(platform::create_folders(path.parent_path()));
    return state::atomic_write(path, json::to_compact(draft));
}

Result<state::StoredPreset> create_draft(const std::filesystem::path& data_dir,
                                         const state::StoredPreset& source) {
    // Runs before anything is written, so a source that changed in the meantime leaves no files
    // behind.
    const std::optional<DraftOrigin> origin = TRY(origin_of(data_dir, source));
    state::StoredPreset draft = source;
    draft.preset.id = state::unique_id("caldraft");
    draft.preset.calibration_crop = false;
    if (source.snapshot_id)
        TRY(copy_snapshot(data_dir, *source.snapshot_id, draft));
    // Written after copy_snapshot, so the record on disk already holds the draft's own snapshot
    // identifier or the cleared settings.
    TRY(write_draft(data_dir, draft));
    if (origin)
        TRY(write_origin(data_dir, draft.preset.id, *origin));
    return draft;
}

Result<state::StoredPreset> refresh_draft_printer(const std::filesystem::path& data_dir,
                                                  const state::StoredPreset& draft,
                                                  const native::Printer& printer) {
    // Only the check matters here; the path is dropped. It refuses a record whose identifier is
    // not a draft's, so a saved preset can't be reset by this call.
    TRY(draft_path(data_dir, draft.preset.id));
    const bool stale = TRY(settings_stale(data_dir, draft));
    // Identifier and name must both match: a printer renamed under the same identifier also resets
    // the settings.
    if (draft.preset.printer_id == printer.id && draft.preset.printer_name == printer.name &&
        !stale) {
        return draft;
    }
    state::StoredPreset changed = draft;
    changed.preset.printer_id = printer.id;
    changed.preset.printer_name = printer.name;
    reset_settings(changed);
    changed.preset.calibration_crop = false;
    TRY(write_draft(data_dir, changed));
    // The old identifier comes from the untouched input, as reset_settings cleared it in the
    // changed copy. Deleting after the write means that a failed write leaves the former record
    // with its snapshot intact.
    if (draft.snapshot_id)
        remove_ignoring_failure(state::snapshot_path(data_dir, *draft.snapshot_id));
    return changed;
}

Result<state::StoredPreset> draft_for_current_printer(const std::filesystem::path& data_dir,
                                                      const state::StoredPreset& source,
                                                      const native::Printer& printer) {
    // The new draft still names the source's printer, so the refresh that follows decides whether
    // the copied settings can stay.
    const state::StoredPreset draft = TRY(create_draft(data_dir, source));
    return refresh_draft_printer(data_dir, draft, printer);
}

Status discard_draft(const std::filesystem::path& data_dir, std::string_view draft_id) {
    const std::filesystem::path path = TRY(draft_path(data_dir, draft_id));
    // Only a draft that is not there counts as discarded; any other failure to look at it is
    // reported, and nothing is deleted.
    if (!TRY(file_exists(path)))
        return {};
    state::SavedState no_saved_presets;
    // The record has to be read before it is deleted, because it alone names the snapshot file.
    // The empty state offers no saved preset to the lookup.
    const state::StoredPreset draft = TRY(source_record(data_dir, no_saved_presets, draft_id));
    if (draft.snapshot_id)
        remove_ignoring_failure(state::snapshot_path(data_dir, *draft.snapshot_id));
    std::error_code error;
    // remove returns false without an error when the file is already gone; that counts as success,
    // and only a real error is reported.
    if (!std::filesystem::remove(path, error) && error)
        return fail(platform::system_error_text(error.value()));
    remove_ignoring_failure(TRY(origin_path(data_dir, draft_id)));
    return {};
}

Result<std::optional<std::string>> snapshot_fingerprint(const std::filesystem::path& data_dir,
                                                        const state::StoredPreset& stored) {
    if (!stored.snapshot_id)
        return std::optional<std::string>();
    TRY(state::validate_id(*stored.snapshot_id));
    const std::filesystem::path path = state::snapshot_path(data_dir, *stored.snapshot_id);
    // A lost file gets a value of its own, so it compares unequal both to a digest and to a preset
    // without a snapshot: identifier snapshot-7 gives "missing:snapshot-7".
    if (!TRY(file_exists(path)))
        return std::optional<std::string>("missing:" + *stored.snapshot_id);
    return std::optional<std::string>(TRY(digest(path)));
}

Result<state::StoredPreset> clone_record(const std::filesystem::path& data_dir,
                                         const state::StoredPreset& source, const Trial& trial,
                                         std::string_view name, std::string_view new_snapshot_id,
                                         platform::FileSystem& files) {
    // The trial is applied first, so a stale or malformed one is refused before any file is read
    // or written.
    state::StoredPreset adjusted = TRY(trial.apply(source));
    const std::string trimmed(platform::trim_white_space(name));
    state::PresetInput form = state::PresetInput::of(adjusted.preset);
    // The form is checked without an identifier, because the clone is a new preset and receives
    // its own below.
    form.id.reset();
    form.name = trimmed;
    TRY(form.validate());
    if (!source.snapshot_id)
        return fail("Save printer settings before calibration.");
    TRY(state::validate_id(*source.snapshot_id));
    TRY(state::validate_id(new_snapshot_id));
    const platform::FileContent settings =
        platform::read_whole_file(state::snapshot_path(data_dir, *source.snapshot_id));
    if (settings.error_number != 0) {
        return fail("Could not read printer settings: " +
                    platform::system_error_text(settings.error_number));
    }
    // The only write of this function, placed after every check and the read, so a refusal leaves
    // no new file.
    TRY(state::atomic_write(files, state::snapshot_path(data_dir, new_snapshot_id),
                            as_bytes(settings.bytes)));
    adjusted.preset.id = state::unique_id("preset");
    adjusted.preset.name = trimmed;
    adjusted.snapshot_id = std::string(new_snapshot_id);
    return adjusted;
}

}  // namespace calibration
