#pragma once
// Bytes from the operating system's cryptographic random source.
#include <array>
#include <cstdint>
#include <span>

#include "platform/result.hpp"

namespace platform {

// Fills every byte, or answers the source's system error text.
Status secure_random_bytes(std::span<std::uint8_t> bytes);

// Blocks only until the system's source is seeded, which happens once at boot.
std::array<std::uint8_t, 32> random_32_bytes();

}  // namespace platform
