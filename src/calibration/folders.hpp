#pragma once
// Where calibration files live inside the data folder. The path operations only compose a path:
// the identifier is checked before it becomes a file name, and no folder or file is touched.
#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace calibration {

inline constexpr std::string_view drafts_folder = "calibration-drafts";
inline constexpr std::string_view draft_origins_folder = "calibration-draft-origins";
inline constexpr std::string_view receipts_folder = "calibration-receipts";
inline constexpr std::string_view rulers_folder = "calibration-rulers";

inline constexpr std::string_view draft_prefix = "caldraft-";

// At least nine bytes beginning with "caldraft-"; says nothing of the other identifier rules.
bool is_draft_id(std::string_view id);

// data/calibration-drafts/<id>.json for a valid draft identifier.
Result<std::filesystem::path> draft_path(const std::filesystem::path& data_dir,
                                         std::string_view draft_id);
// data/calibration-draft-origins/<id>.json, with the checks of draft_path.
Result<std::filesystem::path> origin_path(const std::filesystem::path& data_dir,
                                          std::string_view draft_id);
// data/calibration-receipts/<job id>.json for a valid job identifier.
Result<std::filesystem::path> receipt_path(const std::filesystem::path& data_dir,
                                           std::string_view job_id);

}  // namespace calibration
