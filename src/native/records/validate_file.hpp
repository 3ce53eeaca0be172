#pragma once
// The one check of an artwork path before anything reads the file.
#include <filesystem>
#include <string_view>

#include "platform/result.hpp"

namespace native {

// A local PDF, PNG or JPEG file whose first bytes match its extension. Returns the file's canonical
// path (every link resolved), which the caller uses from then on.
Result<std::filesystem::path> validate_file(std::string_view path);

// The part of that check that needs no file system: a path with a NUL byte, longer than the system
// takes, or with a component longer than a file name may be, fails with the check's own text.
// Callers that keep the path in a record run it before recording anything.
Status validate_path_form(std::string_view path);

}  // namespace native
