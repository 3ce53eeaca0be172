#include "updates/verify.hpp"

#include "platform/crypto_base64.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "updates/minisign.hpp"

namespace updates {

Result<std::string> pubkey(const std::optional<std::string>& configured) {
    if (!configured)
        return fail(std::string(channel_not_configured_text));
    return *configured;
}

Result<std::string> decode_text(std::string_view text) {
    auto bytes = platform::base64_decode(platform::trim_white_space(text));
    if (!bytes)
        return fail(std::string(encoding_text));
    std::string decoded(bytes->begin(), bytes->end());
    if (!platform::is_utf8(decoded))
        return fail(std::string(encoding_text));
    return decoded;
}

::Status verify_signature(std::span<const std::uint8_t> installer, std::string_view signature,
                          std::string_view public_key) {
    const std::string key_file = TRY(decode_text(public_key));
    const auto key = parse_minisign_public_key(key_file);
    if (!key)
        return fail(std::string(public_key_text));
    const std::string signature_file = TRY(decode_text(signature));
    const auto parsed = parse_minisign_signature(signature_file);
    if (!parsed)
        return fail(std::string(signature_text));
    if (!minisign_verify(installer, *parsed, *key))
        return fail(std::string(mismatch_text));
    return {};
}

::Status verify(std::span<const std::uint8_t> installer, std::string_view signature,
                std::string_view public_key) {
    if (installer.empty() || installer.size() > max_installer_bytes)
        return fail(std::string(package_size_text));
    return verify_signature(installer, signature, public_key);
}

}  // namespace updates
