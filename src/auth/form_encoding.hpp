#pragma once
// application/x-www-form-urlencoded, as browsers write and read it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace auth {

using FormPair = std::pair<std::string, std::string>;

std::string form_encode(const std::vector<FormPair>& pairs);

// Pairs in order; "+" is a space, percent escapes are decoded, and bytes that are not UTF-8
// afterwards become U+FFFD.
std::vector<FormPair> form_decode(std::string_view text);

// Ill-formed UTF-8 sequences replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace auth
