/*
 * Turns identifiers into paths of JSON files below the data folder. The public path functions
 * validate the identifier first and share one helper that joins folder and file name; drafts and
 * origins also require the draft prefix, receipts do not.
 */
#include "calibration/folders.hpp"

#include <string>

#include "state/ids.hpp"

namespace calibration {
namespace {

// Expects a checked identifier: joining with a name that starts with a slash would discard the
// data folder.
std::filesystem::path record_path(const std::filesystem::path& data_dir, std::string_view folder,
                                  std::string_view id) {
    std::string file_name(id);
    file_name += ".json";
    return data_dir / folder / file_name;
}

// The identifier rule runs first, so an identifier that breaks both rules reports that one.
Status check_draft_id(std::string_view id) {
    TRY(state::validate_id(id));
    if (!is_draft_id(id))
        return fail("Choose a calibration draft.");
    return {};
}

}  // namespace

// The bare prefix "caldraft-" passes too, so this test alone doesn't make an identifier valid.
bool is_draft_id(std::string_view id) {
    return id.starts_with(draft_prefix);
}

Result<std::filesystem::path> draft_path(const std::filesystem::path& data_dir,
                                         std::string_view draft_id) {
    TRY(check_draft_id(draft_id));
    return record_path(data_dir, drafts_folder, draft_id);
}

Result<std::filesystem::path> origin_path(const std::filesystem::path& data_dir,
                                          std::string_view draft_id) {
    TRY(check_draft_id(draft_id));
    return record_path(data_dir, draft_origins_folder, draft_id);
}

Result<std::filesystem::path> receipt_path(const std::filesystem::path& data_dir,
                                           std::string_view job_id) {
    TRY(state::validate_id(job_id));
    return record_path(data_dir, receipts_folder, job_id);
}

}  // namespace calibration
