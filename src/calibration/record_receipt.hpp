#pragma once
#include <filesystem>
#include <string_view>

#include "calibration/records.hpp"
#include "platform/result.hpp"

namespace calibration {

// Remembers a confirmed submission of a test sheet in calibration-receipts/<job id>.json, not yet
// saved into any preset; a receipt of the same job is replaced.
Status record_receipt(const std::filesystem::path& data_dir, std::string_view source_preset_id,
                      const Trial& trial, std::string_view job_id, bool clipping_accepted);

}  // namespace calibration
