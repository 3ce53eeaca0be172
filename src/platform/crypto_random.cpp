#include "platform/crypto_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "platform/system_error.hpp"

namespace platform {

Status secure_random_bytes(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_system_error_text());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return {};
}

std::array<std::uint8_t, 32> random_32_bytes() {
    std::array<std::uint8_t, 32> bytes{};
    // Without a random source no secret of ours would be safe to make.
    if (!secure_random_bytes(bytes))
        std::abort();
    return bytes;
}

}  // namespace platform
