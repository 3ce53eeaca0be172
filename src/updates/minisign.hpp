#pragma once
// The minisign key and signature files, read as `minisign -V` reads them: lines end in LF or
// CRLF, lines after the ones a file needs are ignored, and no line length is checked.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace updates {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": over the BLAKE2b-512 hash of the bytes
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file);
std::optional<MinisignSignature> parse_minisign_signature(std::string_view file);

// The key ids agree, the signature holds over the bytes (or their hash) and the global signature
// over the signature and the trusted comment.
bool minisign_verify(std::span<const std::uint8_t> bytes, const MinisignSignature& signature,
                     const MinisignPublicKey& key);

}  // namespace updates
