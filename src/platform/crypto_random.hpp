#pragma once
// Bytes from the operating system's cryptographic random source.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// Blocks only until the system's source is seeded, which happens once at boot.
std::array<std::uint8_t, 32> random_32_bytes();

}  // namespace platform
