#pragma once
// The command line of one run of the rendering helper: the system's Node.js running our
// "renderer.cjs" of the helper folder, with the action, the work folder and the request as its
// arguments.
#include <filesystem>
#include <string_view>

#include "platform/system_process.hpp"

namespace windows_booth {

platform::ProcessCommand component_command(const std::filesystem::path& helper_folder,
                                           std::string_view action,
                                           const std::filesystem::path& work_folder,
                                           std::string_view request);

}  // namespace windows_booth
