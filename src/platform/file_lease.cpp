#include "platform/file_lease.hpp"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace platform {

ErrorNumber check_no_writer(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return errno == EAGAIN ? EAGAIN : 0;
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    return 0;
}

void ignore_lease_signals() {
    std::signal(SIGIO, SIG_IGN);
}

}  // namespace platform
