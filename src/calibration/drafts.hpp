#pragma once
// Calibration drafts: copies of presets, each with a driver-settings snapshot of its own, kept in
// calibration-drafts beside the saved state and never listed among the saved presets. The callers
// hold the back-end lock around every call.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "calibration/records.hpp"
#include "native/records/printer.hpp"
#include "platform/file_io.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace calibration {

// Replaces the draft's file with its compact JSON.
Status write_draft(const std::filesystem::path& data_dir, const state::StoredPreset& draft);

// A new draft of the source record with a copy of its snapshot file; a source that is a saved
// preset, unchanged since it was read, also gets an origin record.
Result<state::StoredPreset> create_draft(const std::filesystem::path& data_dir,
                                         const state::StoredPreset& source);

// The draft on the given printer. Another printer, or saved settings whose snapshot file is gone,
// reset the draft's settings; the draft is then rewritten and its former snapshot file deleted.
Result<state::StoredPreset> refresh_draft_printer(const std::filesystem::path& data_dir,
                                                  const state::StoredPreset& draft,
                                                  const native::Printer& printer);

// create_draft, then refresh_draft_printer for the printer.
Result<state::StoredPreset> draft_for_current_printer(const std::filesystem::path& data_dir,
                                                      const state::StoredPreset& source,
                                                      const native::Printer& printer);

// Deletes the draft with its snapshot and origin files. A draft that is not there was discarded
// already; one that cannot be looked at or read is left whole.
Status discard_draft(const std::filesystem::path& data_dir, std::string_view draft_id);

// Nothing without a snapshot identifier, "missing:<id>" when its file is gone, else its digest.
Result<std::optional<std::string>> snapshot_fingerprint(const std::filesystem::path& data_dir,
                                                        const state::StoredPreset& stored);

// A new stored preset of the source with the trial applied, named `name` (trimmed), whose
// snapshot is a copy of the source's written under `new_snapshot_id` through `files`. It is put
// nowhere and gets an identifier of the kind "preset"; the copy stays even when a later step of
// the caller fails.
Result<state::StoredPreset> clone_record(const std::filesystem::path& data_dir,
                                         const state::StoredPreset& source, const Trial& trial,
                                         std::string_view name, std::string_view new_snapshot_id,
                                         platform::FileSystem& files);

}  // namespace calibration
