#include "windows_booth/component_command.hpp"

#include <string>

namespace windows_booth {

platform::ProcessCommand component_command(const std::filesystem::path& helper_folder,
                                           std::string_view action,
                                           const std::filesystem::path& work_folder,
                                           std::string_view request) {
    return {"node",
            {(helper_folder / "renderer.cjs").string(), std::string(action), work_folder.string(),
             std::string(request)}};
}

}  // namespace windows_booth
