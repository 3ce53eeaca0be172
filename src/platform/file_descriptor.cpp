#include "platform/file_descriptor.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

constexpr std::size_t kFirstBlock = 65536;

// Room for what a regular file holds now and the byte that shows it grew; a block otherwise.
std::size_t first_size(int fd, std::size_t wanted) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<std::uint64_t>(info.st_size) < wanted)
        return static_cast<std::size_t>(info.st_size) + 1;
    return std::min(wanted, kFirstBlock);
}

}  // namespace

BytesRead read_up_to(const UniqueFd& fd, std::size_t limit) {
    // The byte past the limit is asked for with the rest, so a file of the limit costs no extra
    // read.
    const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    BytesRead result;
    std::string& bytes = result.bytes;
    bytes.resize(first_size(fd.get(), wanted));
    std::size_t filled = 0;
    while (filled < wanted) {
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
    result.past_limit = filled > limit;
    bytes.resize(std::min(filled, limit));
    return result;
}

}  // namespace platform
