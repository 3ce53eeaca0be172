/*
 * Stores one receipt as compact JSON under its job identifier: the path is checked first, then the
 * folder is created, then the file is written atomically, so a refused identifier creates nothing
 * on disk.
 */
#include "calibration/record_receipt.hpp"

#include <string>
#include <system_error>

#include "calibration/folders.hpp"
#include "platform/system_error.hpp"
#include "state/atomic_write.hpp"

namespace calibration {

Status record_receipt(const std::filesystem::path& data_dir, std::string_view source_preset_id,
                      const Trial& trial, std::string_view job_id, bool clipping_accepted) {
    const std::filesystem::path path = TRY(receipt_path(data_dir, job_id));
    std::error_code created;
    std::filesystem::create_directories(path.parent_path(), created);
    // A folder that already exists sets no error, so repeated receipts pass here.
    if (created)
        return fail(platform::system_error_text(created.value()));
    const Receipt receipt{.source_preset_id = std::string(source_preset_id),
                          .trial = trial,
                          .job_id = std::string(job_id),
                          .clipping_accepted = clipping_accepted,
                          .saved_preset_id = std::nullopt};
    return state::atomic_write(path, json::to_compact(receipt));
}

}  // namespace calibration
