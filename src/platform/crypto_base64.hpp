#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/") with "=" padding. The decoder takes only the
// canonical form: padding up to a multiple of four characters, zero unused bits, nothing else.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace platform {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace platform
