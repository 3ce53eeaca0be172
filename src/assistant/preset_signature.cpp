/*
 * Hashes the preset's compact JSON text with SHA-256, so equal texts give equal signatures.
 */
#include "assistant/preset_signature.hpp"

#include "platform/crypto_sha256.hpp"

namespace assistant {

std::string preset_signature(const state::StoredPreset& preset) {
    std::string canonical;
    canonical.reserve(512);
    json::append_compact(canonical, preset);
    return platform::sha256_hex(canonical);
}

}  // namespace assistant
