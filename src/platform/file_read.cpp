#include "platform/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

FileContent read_whole_file(const std::filesystem::path& path) {
    FileContent content;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        content.error_number = errno;
        return content;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        content.bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            content.error_number = errno;
            content.bytes.clear();
            break;
        }
        if (count == 0)
            break;
        content.bytes.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    return content;
}

}  // namespace platform
