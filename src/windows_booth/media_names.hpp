#pragma once
// The extension of a chosen or stored media file, as the booth's type checks compare it.
#include <filesystem>
#include <string>

namespace windows_booth {

// What follows the last "." of the file name, ASCII letters lower-cased; empty for a name without
// one or an extension that is not valid UTF-8.
std::string lowered_extension(const std::filesystem::path& file);

}  // namespace windows_booth
