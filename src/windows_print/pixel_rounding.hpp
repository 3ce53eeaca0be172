#pragma once
// The rounding rules of pixel geometry: halves away from zero, saturating conversions.
#include <cmath>
#include <cstdint>
#include <limits>

namespace windows_print {

// Rounds and saturates into a signed 32-bit value; a non-number becomes 0.
inline std::int32_t round_to_i32(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (rounded >= std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(rounded);
}

// Rounds and clamps a pixel count into least … 4,294,967,295; a non-number becomes `least`.
inline std::uint32_t round_to_pixels(double value, std::uint32_t least) {
    const double rounded = std::round(value);
    if (!(rounded >= least))
        return least;
    if (rounded >= std::numeric_limits<std::uint32_t>::max()) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(rounded);
}

}  // namespace windows_print
