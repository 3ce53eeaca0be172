#pragma once
// The signature test of an installer in memory, with the configured update public key.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace updates {

inline constexpr std::uint64_t max_installer_bytes = 157'286'400;  // 150 MiB

inline constexpr std::string_view channel_not_configured_text = "Update channel is not configured.";
inline constexpr std::string_view package_size_text = "Invalid update package size.";
inline constexpr std::string_view encoding_text = "Invalid update signature encoding.";
inline constexpr std::string_view public_key_text = "Invalid update public key.";
inline constexpr std::string_view signature_text = "Invalid update signature.";
inline constexpr std::string_view mismatch_text =
    "Update signature did not match. The current app is unchanged.";

// The configured key text; none configured is "Update channel is not configured.".
Result<std::string> pubkey(const std::optional<std::string>& configured);

// The Base64 of UTF-8 text, white space at its ends ignored.
Result<std::string> decode_text(std::string_view text);

// The size test, then the signature.
::Status verify(std::span<const std::uint8_t> installer, std::string_view signature,
                std::string_view public_key);

// The signature alone (decoding, parsing and checking), as the download checks it.
::Status verify_signature(std::span<const std::uint8_t> installer, std::string_view signature,
                          std::string_view public_key);

}  // namespace updates
