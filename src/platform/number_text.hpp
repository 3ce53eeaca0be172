#pragma once
// Numbers written into files and replies: the same text whatever the process locale (the window's
// GTK start takes the user's).
#include <cstdint>
#include <string>

namespace platform {

// value with exactly `decimals` digits after the point, correctly rounded.
std::string format_fixed(double value, int decimals);

// value in decimal with at least `width` digits, zeros in front.
std::string format_padded(std::uint64_t value, int width);

}  // namespace platform
