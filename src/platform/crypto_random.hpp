#pragma once
// Bytes from the system's cryptographically secure random source.
#include <cstdint>
#include <span>

#include "platform/result.hpp"

namespace platform {

// Fills every byte, or answers the source's system error text.
Status secure_random_bytes(std::span<std::uint8_t> bytes);

}  // namespace platform
