#pragma once
// The folder that holds the installed application's resource files: "share/corvanta-print" of the
// installation prefix, whose "bin" holds the running program. The build tree has the same layout a
// few folders above the programs it builds.
#include <filesystem>

#include "platform/result.hpp"

namespace platform {

Result<std::filesystem::path> resource_folder();

}  // namespace platform
