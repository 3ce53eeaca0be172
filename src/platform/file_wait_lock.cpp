/*
 * Opens the lock file and blocks in flock until the lock is granted, waiting again after a signal;
 * on an error the handle closes the file.
 */
#include "platform/file_wait_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/system_error.hpp"

namespace platform {

Result<UniqueFd> lock_file_waiting(const std::filesystem::path& path) {
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!file.ok())
        return fail(last_system_error_text());
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return fail(last_system_error_text());
    }
    return file;
}

}  // namespace platform
