#include "platform/crypto_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::array<std::uint8_t, 32> random_32_bytes() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Without a random source no secret of ours would be safe to make.
        if (got <= 0)
            std::abort();
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace platform
