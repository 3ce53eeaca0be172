#pragma once
// The file work of a media import: the chosen file checked by type and size, then copied into its
// import folder as "asset.<extension>".
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace windows_booth {

inline constexpr std::uint64_t kMaxMediaBytes = 250ull * 1024 * 1024;

// {"name": the chosen file's name, "path": the copy}, or one error text. A file that grows past
// its checked size while it is copied is refused; the partial copy stays.
Result<json::Tree> import_media(const std::filesystem::path& chosen,
                                const std::filesystem::path& folder,
                                const std::vector<std::string>& extensions);

}  // namespace windows_booth
