#pragma once
// "event-library.json" in the data folder: the stored event library, read back only when it still
// passes the rules, and replaced whole.
#include <filesystem>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

std::filesystem::path library_file(const std::filesystem::path& data_dir);

// The stored library; null only when there is no file yet.
Result<json::Tree> read_library(const std::filesystem::path& data_dir);

// Writes a library that passed validate_library, compact, in one atomic replace.
Status store_library(const std::filesystem::path& data_dir, const json::Tree& library);

}  // namespace booth
