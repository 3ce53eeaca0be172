#pragma once
// A picked item that a dialog may give as a URL: a "file" URL names a local or network path by
// the standard file-URL rules; any other URL is no local file.
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace platform {

// True when the text starts with a URL scheme ("file:", "https:", ...).
bool is_url(const std::string& item);

// The path a "file" URL names, or the conversion's error text.
Result<std::filesystem::path> path_of_file_url(const std::string& url);

}  // namespace platform
