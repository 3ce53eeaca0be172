#pragma once
// Every entry below a folder, links and other non-files included, with the bytes and modification
// time of each file: equal snapshots show that nothing was written, replaced or removed.
#include <filesystem>
#include <map>
#include <string>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace testing_support {

inline std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_symlink())
            entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            entries[name] =
                read_file(entry.path()) + "@" + std::to_string(modified_ns(entry.path()));
        else
            entries[name] = "other";
    }
    return entries;
}

}  // namespace testing_support
