#pragma once
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace calibration {

// SHA-256 of the file's bytes as 64 lowercase hexadecimal digits, streamed in 64 KiB pieces so a
// large template is never held in memory; the system's error text when it cannot be read.
Result<std::string> digest(const std::filesystem::path& path);

}  // namespace calibration
