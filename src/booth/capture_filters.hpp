#pragma once
// The two small answers around capture: the text of a colour lookup filter imported into the
// capture store, which the front end applies itself, and how capture and printing work here.
#include <filesystem>
#include <string>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// The ".cube" file's UTF-8 text; only a file inside the capture store is read, and never more
// than one byte past the size limit.
Result<std::string> read_cube(const std::filesystem::path& data_dir,
                              const std::filesystem::path& path);

// {"webviewCamera": true, "windowsPrinting": false}: photos come from the web view's camera.
json::Tree capture_capabilities();

}  // namespace booth
