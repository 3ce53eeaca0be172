/*
 * Takes a read lease on a descriptor and gives it back at once, reading the outcome as whether
 * some program is writing the file.
 */
#include "platform/file_lease.hpp"

#include <fcntl.h>

#include <cerrno>
#include <csignal>

namespace platform {

WriterAnswer lease_writer_answer(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return errno == EAGAIN ? WriterAnswer::held : WriterAnswer::cannot_tell;
    (void)::fcntl(fd, F_SETLEASE, F_UNLCK);
    return WriterAnswer::none;
}

void ignore_lease_signals() {
    std::signal(SIGIO, SIG_IGN);
}

}  // namespace platform
