#pragma once
// What the image codecs share: the imaging component's failure codes and files opened for reading.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/result.hpp"

namespace platform::imaging {

// Codes the platform's imaging component gives for the same faults.
inline constexpr std::uint32_t bad_image_code = 0x88982F60;
inline constexpr std::uint32_t file_error_code = 0x80070002;
inline constexpr std::uint32_t out_of_memory_code = 0x8007000E;

// "message (0xHHHHHHHH)".
std::string coded(std::string message, std::uint32_t code);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Result<File> open_for_reading(const std::filesystem::path& path);

}  // namespace platform::imaging
