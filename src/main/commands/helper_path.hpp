#pragma once
#include <filesystem>

#include "platform/result.hpp"

namespace app {

// The full path of the running executable, which every engine call is handed; the system's error
// text when it cannot be determined.
Result<std::filesystem::path> helper_path();

}  // namespace app
