#pragma once
// Bytes as text for places that take only Unicode: JSON replies, the helper's arguments, names
// shown or suggested to the user. Paths on Linux are bytes, so this is where they become text.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Well-formed UTF-8 stays as it is; every maximal ill-formed subpart (a lead byte and the
// continuation bytes that could still have completed it) becomes one U+FFFD, as the Unicode
// standard recommends.
std::string lossy_utf8(std::string_view bytes);

inline std::string lossy_path_text(const std::filesystem::path& path) {
    return lossy_utf8(path.native());
}

}  // namespace platform
