#pragma once
// Path bytes as text for places that take only Unicode: the helper's arguments, names shown or
// suggested to the user.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Every byte that is not part of well-formed UTF-8 becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

inline std::string lossy_path_text(const std::filesystem::path& path) {
    return lossy_utf8(path.native());
}

}  // namespace platform
