#pragma once
// The one way the app writes its files: a temporary file beside the target, flushed, then renamed
// onto the target, so a reader sees the old content or the whole new one.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/file_io.hpp"
#include "platform/result.hpp"

namespace state {

Status atomic_write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status atomic_write(const std::filesystem::path& path, std::string_view bytes);
// The same through the given file calls, for tests that make a step fail.
Status atomic_write(platform::FileSystem& files, const std::filesystem::path& path,
                    std::span<const std::uint8_t> bytes);

}  // namespace state
