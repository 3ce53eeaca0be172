#pragma once
// Reading a booth record and making the folder one goes into, with the system's texts.
#include <filesystem>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// The file as a JSON value; the system's or the reader's text when it cannot be.
Result<json::Tree> read_record(const std::filesystem::path& file);

}  // namespace booth
