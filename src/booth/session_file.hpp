#pragma once
// Where a booth session lives: its folder under "booth" in the data folder, named after its id.
#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace booth {

// The folder of all session folders.
std::filesystem::path sessions_folder(const std::filesystem::path& data_dir);

// "booth-" followed by ASCII letters, digits and '-' only.
bool valid_session_id(std::string_view id);

// The path of the session's "session.json", or "Invalid session ID". Reads and creates nothing.
Result<std::filesystem::path> session_file(const std::filesystem::path& data_dir,
                                           std::string_view id);

}  // namespace booth
