#include "platform/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include <cerrno>
#include "platform/file_descriptor.hpp"

namespace platform {

namespace {

// Reads until the end of the file or `limit` bytes. Opened without blocking and refused unless it
// is a regular file: a pipe or a device put in a file's place must not hang the reader (EISDIR
// for a folder, EINVAL for anything else).
FileContent read_up_to(const std::filesystem::path& path, std::size_t limit) {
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
    if (info.st_size > 0)
        content.bytes.reserve(std::min(limit, static_cast<std::size_t>(info.st_size)));
    char buffer[65536];
    while (content.bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - content.bytes.size());
        ssize_t count = ::read(fd.get(), buffer, wanted);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            content.error_number = errno;
            content.bytes.clear();
            break;
        }
        if (count == 0)
            break;
        content.bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
}

}  // namespace

FileContent read_whole_file(const std::filesystem::path& path) {
    return read_up_to(path, std::numeric_limits<std::size_t>::max());
}

FileContent read_file_head(const std::filesystem::path& path, std::size_t limit) {
    return read_up_to(path, limit);
}

}  // namespace platform
