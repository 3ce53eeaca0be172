#pragma once
#include <filesystem>
#include <string>

namespace platform {

struct FileContent {
    std::string bytes;
    int error_number = 0;  // 0 when the whole file was read
};

// Reads a whole file; errno of the failed call otherwise.
FileContent read_whole_file(const std::filesystem::path& path);

// Reads at most the first `limit` bytes of a file.
FileContent read_file_head(const std::filesystem::path& path, std::size_t limit);

}  // namespace platform
