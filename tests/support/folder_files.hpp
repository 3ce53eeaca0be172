#pragma once
// Every file below a folder with its bytes, to show what an operation wrote, changed or left.
#include <filesystem>
#include <map>
#include <string>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace testing_support {

inline std::map<std::string, std::string> files_below(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = read_file(entry.path());
    }
    return files;
}

}  // namespace testing_support
