/*
 * Finds the record for an identifier, reading a draft from its own file and looking anything else
 * up in the saved state. A draft is checked before it is handed on, since its content comes from
 * disk.
 */
#include "calibration/source_record.hpp"

#include "calibration/folders.hpp"
#include "platform/file_read.hpp"
#include "state/ids.hpp"

namespace calibration {
namespace {

Result<state::StoredPreset> read_draft(const std::filesystem::path& data_dir,
                                       std::string_view draft_id) {
    const std::filesystem::path path = TRY(draft_path(data_dir, draft_id));
    const platform::FileContent content = platform::read_whole_file(path);
    if (content.error_number != 0)
        return fail("The calibration draft is no longer available. Start again.");
    auto draft = json::from_text<state::StoredPreset>(content.bytes);
    if (!draft)
        return fail("Could not read the calibration draft.");
    // A draft copied or renamed by hand must not stand in for another draft.
    if (draft->preset.id != draft_id)
        return fail("Invalid calibration draft.");
    // The snapshot identifier is optional, but one that is present must be valid before callers
    // receive it.
    if (draft->snapshot_id)
        TRY(state::validate_id(*draft->snapshot_id));
    return draft;
}

}  // namespace

Result<state::StoredPreset> source_record(const std::filesystem::path& data_dir,
                                          state::SavedState& saved_state,
                                          std::string_view preset_id) {
    if (is_draft_id(preset_id))
        return read_draft(data_dir, preset_id);
    // The result points to a record owned by the saved state; returning it by value gives the
    // caller an independent copy.
    const state::StoredPreset* saved = TRY(saved_state.preset(preset_id));
    return *saved;
}

}  // namespace calibration
