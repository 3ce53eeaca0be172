/*
 * Carries out file calls directly on the operating system and turns their results into errno
 * values. The object behind system_file_system is shared and keeps no state, so the order of calls
 * is up to the caller: for a lasting replacement, write, flush and close the new file, rename it,
 * then flush its folder.
 */
#include "platform/file_io.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

ErrorNumber sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The error is taken before close runs, since close may change errno.
    const ErrorNumber error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

class SystemFileSystem final : public FileSystem {
  public:
    NewFile create_new(const std::filesystem::path& path) override {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return {.fd = -1, .error = errno};
        return {.fd = fd, .error = 0};
    }

    ErrorNumber write_all(int fd, std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            // A short write drops only the bytes already taken: of 10 bytes with 4 written, a span
            // of 6 is left for the next turn.
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return 0;
    }

    ErrorNumber flush(int fd) override { return ::fsync(fd) == 0 ? 0 : errno; }

    // The descriptor is gone even when close reports an error, so it is never closed twice.
    ErrorNumber close(int fd) override { return ::close(fd) == 0 ? 0 : errno; }

    ErrorNumber replace(const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }

    ErrorNumber flush_folder(const std::filesystem::path& folder) override {
        // The parent of a bare name such as "a.txt" is an empty path, which open refuses, so it
        // stands for the current folder.
        return sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
    }

    ErrorNumber remove(const std::filesystem::path& path) override {
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }
};

}  // namespace

ErrorNumber FileSystem::rename_new(const std::filesystem::path& from,
                                   const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL is the answer of a file system that does not support RENAME_NOREPLACE. link keeps the
    // rule, as it too fails with EEXIST when the target exists.
    if (errno != EINVAL)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    // If the unlink fails, the error is returned while the file has both names.
    return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

FileSystem& system_file_system() {
    static SystemFileSystem instance;
    return instance;
}

}  // namespace platform
