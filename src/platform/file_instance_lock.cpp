/*
 * Takes an exclusive flock on a lock file without waiting and ties it to a movable object that
 * owns the descriptor. The descriptor is wrapped before the lock is tried, so each later return
 * either moves it out to the caller or closes it through the destructor.
 */
#include "platform/file_instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/system_error.hpp"

namespace platform {

Result<std::optional<FileInstanceLock>> FileInstanceLock::try_acquire(
    const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return fail(last_system_error_text());
    FileInstanceLock lock(descriptor);
    int outcome;
    do {
        outcome = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (outcome != 0 && errno == EINTR);
    if (outcome == 0)
        return std::optional<FileInstanceLock>(std::move(lock));
    if (errno == EWOULDBLOCK)
        return std::optional<FileInstanceLock>();
    return fail(last_system_error_text());
}

// The source is left with -1, which close() skips. Were the number to stay in both objects,
// destroying the source would close the file and end the lock held here.
FileInstanceLock::FileInstanceLock(FileInstanceLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileInstanceLock& FileInstanceLock::operator=(FileInstanceLock&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileInstanceLock::~FileInstanceLock() {
    close();
}

void FileInstanceLock::close() {
    if (descriptor_ >= 0)
        ::close(std::exchange(descriptor_, -1));
}

}  // namespace platform
