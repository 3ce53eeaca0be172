/*
 * Reads descriptors with plain read() calls, either into one string with a cap or block by block
 * into a callback. Both loops go on after short reads and stop only at the end, an error, the cap
 * or the callback's refusal.
 */
#include "platform/file_descriptor.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kBlockBytes = 65536;

// Room for what a regular file holds now and the byte that shows it grew; a block otherwise.
std::size_t first_size(int fd, std::size_t wanted) {
    struct stat info {};
    // A 10-byte file under a limit of 100 gets 11 bytes: the first read fills 10, and the second
    // finds the end without growing the buffer.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uint64_t>(info.st_size) < wanted)
        return static_cast<std::size_t>(info.st_size) + 1;
    return std::min(wanted, kBlockBytes);
}

}  // namespace

BytesRead read_up_to(const UniqueFd& fd, std::size_t limit) {
    // The byte past the limit is asked for with the rest, not in a read of its own.
    const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    BytesRead result;
    std::string& bytes = result.bytes;
    bytes.resize(first_size(fd.get(), wanted));
    std::size_t filled = 0;
    while (filled < wanted) {
        // Doubles the buffer but never beyond `wanted`. It starts with at least one byte, so
        // doubling always makes room.
        if (filled == bytes.size())
            bytes.resize(std::min(wanted - filled, bytes.size()) + filled);
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error_number = errno;
            break;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // With a limit of 4 and a 10-byte file, 5 bytes are read, the flag is set and 4 are kept.
    result.past_limit = filled > limit;
    bytes.resize(std::min(filled, limit));
    return result;
}

int read_blocks(const UniqueFd& fd,
                const std::function<int(std::span<const std::uint8_t>)>& consume) {
    std::vector<std::uint8_t> block(kBlockBytes);
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        // The block is reused, so `consume` must copy what it wants to keep.
        if (const int error = consume(std::span(block.data(), static_cast<std::size_t>(got)));
            error != 0)
            return error;
    }
}

}  // namespace platform
