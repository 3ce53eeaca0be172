#pragma once
// The listing of booth sessions as the booth screens show it: every readable session record,
// newest id first, with interrupted prints and shares shown for review. The files stay as they are.
#include <filesystem>

#include "json/tree.hpp"

namespace booth {

// An array of the session records; empty when there is no "booth" folder. Damaged records are left
// out.
json::Tree list_sessions(const std::filesystem::path& data_dir);

}  // namespace booth
