#pragma once
// Paths on Linux are bytes; where one becomes text for JSON or for the user, each ill-formed
// part of it becomes U+FFFD.
#include <string>
#include <string_view>

namespace native {

// Every maximal ill-formed subsequence is replaced by one U+FFFD, as the Unicode standard
// recommends.
std::string lossy_text(std::string_view bytes);

}  // namespace native
