#pragma once
#include <cstdint>
#include <string>

namespace json {

// value in decimal with at least `width` digits, zeros in front, whatever the process locale.
std::string format_padded(std::uint64_t value, int width);

}  // namespace json
