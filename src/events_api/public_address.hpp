#pragma once
// Which resolved addresses a sheet download may connect to.
#include <array>
#include <cstdint>

namespace events_api {

// In host order: 10.1.2.3 is 0x0a010203.
bool public_ipv4(std::uint32_t address);
// The sixteen bytes in network order.
bool public_ipv6(const std::array<std::uint8_t, 16>& address);

}  // namespace events_api
