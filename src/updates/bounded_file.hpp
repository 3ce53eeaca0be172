#pragma once
// Small update files read whole but bounded: opened without blocking, regular files only, and
// refused when longer than their limit, so that a pipe or a huge file neither hangs nor fills
// memory.
#include <cstddef>
#include <filesystem>
#include <string>

namespace updates {

struct BoundedRead {
    std::string bytes;
    int error_number = 0;  // 0 when read; EFBIG when longer than the limit
};

BoundedRead read_bounded(const std::filesystem::path& path, std::size_t limit);

inline constexpr std::size_t max_record_bytes = std::size_t{64} * 1024;

}  // namespace updates
