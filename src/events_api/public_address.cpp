#include "events_api/public_address.hpp"

#include <algorithm>
#include <initializer_list>

namespace events_api {

namespace {

struct Ipv4Range {
    std::uint32_t first;
    int prefix;
};

constexpr Ipv4Range private_ipv4[] = {
    {0x00000000, 8},  {0x0a000000, 8},  {0x64400000, 10}, {0x7f000000, 8},
    {0xa9fe0000, 16}, {0xac100000, 12}, {0xc0a80000, 16}, {0xe0000000, 3},
};

bool in_range(std::uint32_t address, Ipv4Range range) {
    const std::uint32_t mask = range.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - range.prefix);
    return (address & mask) == range.first;
}

std::uint32_t ipv4_at(const std::array<std::uint8_t, 16>& address, std::size_t offset) {
    return std::uint32_t{address[offset]} << 24 | std::uint32_t{address[offset + 1]} << 16 |
           std::uint32_t{address[offset + 2]} << 8 | std::uint32_t{address[offset + 3]};
}

bool starts_with(const std::array<std::uint8_t, 16>& address,
                 std::initializer_list<std::uint8_t> prefix) {
    return std::equal(prefix.begin(), prefix.end(), address.begin());
}

}  // namespace

bool public_ipv4(std::uint32_t address) {
    return std::none_of(std::begin(private_ipv4), std::end(private_ipv4),
                        [address](Ipv4Range range) { return in_range(address, range); });
}

bool public_ipv6(const std::array<std::uint8_t, 16>& address) {
    const bool first_ten_zero =
        std::all_of(address.begin(), address.begin() + 10, [](std::uint8_t b) { return b == 0; });
    if (first_ten_zero && address[10] == 0 && address[11] == 0 && ipv4_at(address, 12) <= 1)
        return false;  // :: and ::1
    if (first_ten_zero && address[10] == 0xff && address[11] == 0xff)
        return false;  // IPv4-mapped, whatever it carries
    if ((address[0] & 0xfe) == 0xfc || address[0] == 0xff)
        return false;  // unique local, multicast
    if (address[0] == 0xfe && (address[1] & 0xc0) == 0x80)
        return false;  // link-local
    if (starts_with(address, {0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}))
        return false;  // local-use NAT64
    // NAT64 and 6to4 reach the IPv4 address they carry.
    if (starts_with(address, {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}))
        return public_ipv4(ipv4_at(address, 12));
    if (starts_with(address, {0x20, 0x02}))
        return public_ipv4(ipv4_at(address, 2));
    return true;
}

}  // namespace events_api
