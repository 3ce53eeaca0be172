#include "platform/file_held_source.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_lease.hpp"
#include "platform/system_error.hpp"

namespace platform {

Result<HeldSource> HeldSource::open(const std::filesystem::path& path) {
    // Not blocking: a path swapped for a pipe since it was checked must not hang the preparation.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return fail(last_system_error_text());
    HeldSource held(descriptor);
    // A shared whole-file lock: other readers share it, a writer's exclusive lock conflicts.
    if (::flock(descriptor, LOCK_SH | LOCK_NB) != 0)
        return fail(last_system_error_text());
    // The lock only meets writers that lock too; a program that just has the file open for
    // writing (a download, an export) shows through the lease, which the kernel grants on the
    // user's own files only. Another user's file whose writer does not lock cannot be told apart
    // from a finished one here.
    if (lease_writer_answer(descriptor) == WriterAnswer::held)
        return fail(system_error_text(EAGAIN));
    return held;
}

HeldSource::HeldSource(HeldSource&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

HeldSource& HeldSource::operator=(HeldSource&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

HeldSource::~HeldSource() {
    close();
}

void HeldSource::close() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
    descriptor_ = -1;
}

Result<std::uint64_t> HeldSource::size() const {
    struct stat metadata {};
    if (::fstat(descriptor_, &metadata) != 0)
        return fail(last_system_error_text());
    return static_cast<std::uint64_t>(metadata.st_size);
}

}  // namespace platform
