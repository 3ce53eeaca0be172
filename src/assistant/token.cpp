/*
 * Fills 32 bytes from the random source and spells each as two digits; a failing source ends the
 * call with its error.
 */
#include "assistant/token.hpp"

#include <array>
#include <cstdint>

#include "platform/crypto_random.hpp"

namespace assistant {

Result<std::string> token() {
    std::array<std::uint8_t, 32> bytes{};
    TRY(platform::secure_random_bytes(bytes));
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High half first: 0x3f becomes "3f".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

}  // namespace assistant
