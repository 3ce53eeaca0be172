/*
 * Parses minisign key and signature files and checks a signature with libsodium. Both parsers cut
 * the text into lines, decode the base64 lines to an exact size and split the bytes at fixed
 * offsets; a misfit gives none. `minisign_verify` then needs two signatures to hold under the same
 * key: one over the content and one that ties the trusted comment to the first.
 */
#include "updates/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "platform/crypto_base64.hpp"

namespace updates {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kHashChunk = 1 << 20;

// The first `count` lines, each without its LF or CRLF; none when the file has fewer.
template <std::size_t Count>
std::optional<std::array<std::string_view, Count>> first_lines(std::string_view file) {
    std::array<std::string_view, Count> lines;
    for (std::string_view& line : lines) {
        if (file.empty())
            return std::nullopt;
        // Without an LF, `find` gives npos and the rest of the file is the line. For "a\nb" the
        // first pass takes "a" and drops 2 characters; the second takes "b" and drops 1, as the
        // lower `min` stops at the end.
        const std::size_t end = std::min(file.find('\n'), file.size());
        line = file.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        file.remove_prefix(std::min(end + 1, file.size()));
    }
    return lines;
}

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> decode_exact(std::string_view line) {
    auto bytes = platform::base64_decode(line);
    // The size test comes before the copy, which would otherwise run past `out` on a longer record
    // or leave zeros after a shorter one.
    if (!bytes || bytes->size() != N)
        return std::nullopt;
    std::array<std::uint8_t, N> out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

bool starts_with_algorithm(std::span<const std::uint8_t> bytes, char second) {
    // Reads two bytes without a size test, so callers must pass at least two; the decoded records
    // hold 42 or 74.
    return bytes[0] == 'E' && bytes[1] == static_cast<std::uint8_t>(second);
}

bool ensure_sodium() {
    // `sodium_init` gives 0 on first success, 1 when already initialised and -1 on failure. The
    // static runs it once, so a failure lasts for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::array<std::uint8_t, crypto_generichash_BYTES_MAX> blake2b_512(
    std::span<const std::uint8_t> bytes) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // Feeding the hash in pieces gives the same result as one call. 2.5 MiB goes in as 1, 1 and
    // 0.5 MiB; empty input skips the loop and still gives a valid hash.
    for (std::size_t at = 0; at < bytes.size(); at += kHashChunk) {
        const std::size_t count = std::min(kHashChunk, bytes.size() - at);
        crypto_generichash_update(&state, bytes.data() + at, count);
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

}  // namespace

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file) {
    // As `minisign -V`, the key file's first line is a comment of any form.
    const auto lines = first_lines<2>(file);
    if (!lines)
        return std::nullopt;
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key.
    const auto record = decode_exact<42>((*lines)[1]);
    if (!record || !starts_with_algorithm(*record, 'd'))
        return std::nullopt;
    MinisignPublicKey key;
    std::copy_n(record->begin() + 2, 8, key.key_id.begin());
    std::copy_n(record->begin() + 10, 32, key.key.begin());
    return key;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view file) {
    const auto lines = first_lines<4>(file);
    if (!lines || !(*lines)[0].starts_with(kUntrustedPrefix) ||
        !(*lines)[2].starts_with(kTrustedPrefix))
        return std::nullopt;
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the fourth line holds the
    // global signature alone.
    const auto record = decode_exact<74>((*lines)[1]);
    const auto global = decode_exact<64>((*lines)[3]);
    if (!record || !global)
        return std::nullopt;
    const bool plain = starts_with_algorithm(*record, 'd');
    const bool prehashed = starts_with_algorithm(*record, 'D');
    if (!plain && !prehashed)
        return std::nullopt;
    MinisignSignature signature;
    signature.prehashed = prehashed;
    std::copy_n(record->begin() + 2, 8, signature.key_id.begin());
    std::copy_n(record->begin() + 10, 64, signature.signature.begin());
    signature.trusted_comment = std::string((*lines)[2].substr(kTrustedPrefix.size()));
    signature.global_signature = *global;
    return signature;
}

bool minisign_verify(std::span<const std::uint8_t> bytes, const MinisignSignature& signature,
                     const MinisignPublicKey& key) {
    if (!ensure_sodium() || signature.key_id != key.key_id)
        return false;
    const auto check = [&](std::span<const std::uint8_t> message) {
        return crypto_sign_verify_detached(signature.signature.data(), message.data(),
                                           message.size(), key.key.data()) == 0;
    };
    const bool signed_bytes = signature.prehashed ? check(blake2b_512(bytes)) : check(bytes);
    if (!signed_bytes)
        return false;
    // The message is the 64 signature bytes followed by the comment without its prefix or line
    // end, so a changed comment fails here even when the content is intact.
    std::vector<std::uint8_t> global_message(signature.signature.begin(),
                                             signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    return crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                       global_message.size(), key.key.data()) == 0;
}

}  // namespace updates
