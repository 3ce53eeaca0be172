#pragma once
// The PDF object model as the measurement needs it: the pages of a parsed file and the /UserUnit
// each page dictionary carries, backed by qpdf.
#include <filesystem>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// Parses the whole file and returns one entry per page in page order: the page's own /UserUnit (not
// inherited) at 32-bit float precision, 1 when the key is absent, or the object library's type
// error when the value is not a number. A file that cannot be opened or parsed fails with qpdf's
// text.
Result<std::vector<Result<float>>> qpdf_page_user_units(const std::filesystem::path& path);

}  // namespace platform
