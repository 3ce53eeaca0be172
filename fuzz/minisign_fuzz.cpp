// Any text as a minisign key file, a signature file, or the Base64 of either: the parsers answer
// a record or none and the verifier a verdict, without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updates/minisign.hpp"
#include "updates/verify.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto key = updates::parse_minisign_public_key(text);
    const auto signature = updates::parse_minisign_signature(text);
    if (key && signature)
        (void)updates::minisign_verify({data, size}, *signature, *key);
    const std::size_t half = size / 2;
    (void)updates::verify({data, size}, text.substr(0, half), text.substr(half));
    return 0;
}
