/*
 * Reads up to one byte past the limit: with 65536, a file of exactly 65536 bytes passes and a
 * longer one gives EFBIG.
 */
#include "updates/bounded_file.hpp"

#include <cerrno>

#include "platform/file_read.hpp"

namespace updates {

BoundedRead read_bounded(const std::filesystem::path& path, std::size_t limit) {
    platform::FileContent content = platform::read_file_head(path, limit + 1);
    if (content.error_number != 0)
        return {{}, content.error_number};
    if (content.bytes.size() > limit)
        return {{}, EFBIG};
    return {std::move(content.bytes), 0};
}

}  // namespace updates
