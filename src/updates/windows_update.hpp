#pragma once
// The identity test of a Windows installer: its version resource must name this product, its
// bundle identifier and the Windows x64 platform, and carry the announced version. It reads the
// installer bytes that were verified and are handed over, never a file by path: another process
// could replace the file between the tests and the start.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/result.hpp"

namespace windows_update {

inline constexpr std::string_view product_name = "CORVANTA Print";
inline constexpr std::string_view bundle_id = "com.corvanta.assist";
inline constexpr std::string_view platform_key = "windows-x86_64";

::Status validate(std::span<const std::uint8_t> installer, std::string_view announced_version);

::Status identity(std::string_view product, std::string_view bundle, std::string_view platform,
                  std::string_view product_version, std::string_view announced_version);

}  // namespace windows_update
