#include "platform/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <utility>

#include <cerrno>
#include "platform/file_descriptor.hpp"

namespace platform {

namespace {

// Reads until the end of the file or `limit` bytes. Opened without blocking and refused unless it
// is a regular file: a pipe or a device put in a file's place must not hang the reader (EISDIR
// for a folder, EINVAL for anything else).
FileContent read_regular_file(const std::filesystem::path& path, std::size_t limit) {
    FileContent content;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.ok()) {
        content.error_number = errno;
        return content;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        content.error_number = errno;
        return content;
    }
    if (!S_ISREG(info.st_mode)) {
        content.error_number = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return content;
    }
    BytesRead read = read_up_to(fd, limit);
    content.error_number = read.error_number;
    if (read.error_number == 0)
        content.bytes = std::move(read.bytes);
    return content;
}

}  // namespace

FileContent read_whole_file(const std::filesystem::path& path) {
    return read_regular_file(path, std::numeric_limits<std::size_t>::max());
}

FileContent read_file_head(const std::filesystem::path& path, std::size_t limit) {
    return read_regular_file(path, limit);
}

}  // namespace platform
