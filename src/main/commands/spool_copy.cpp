/*
 * Copies artwork into a new spool file and reports success only if the source stayed the same
 * meanwhile. The source is opened and stamped first, then the spool file is created, filled and
 * flushed, and the source is stamped again before the copy is closed. An error at any step ends
 * the copy, and the spool file's descriptor is closed on the way out.
 */
#include "main/commands/spool_copy.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/file_held_source.hpp"
#include "platform/system_error.hpp"

namespace app {
namespace {

constexpr std::size_t copy_buffer_bytes = 65536;

// What tells that the source changed while it was copied.
struct Stamp {
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0;
    long modified_nanoseconds = 0;

    // Compares every field, so a field added to the stamp becomes part of the change check by
    // itself.
    bool operator==(const Stamp&) const = default;
};

Result<Stamp> stamp(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(platform::last_system_error_text());
    return Stamp{static_cast<std::uint64_t>(info.st_size),
                 static_cast<std::int64_t>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

// The spool file, closed on every way out; an explicit close reports its error.
class SpoolFile {
  public:
    SpoolFile(platform::FileSystem& files, int fd) : files_(files), fd_(fd) {}
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile() {
        if (fd_ >= 0)
            files_.close(fd_);
    }

    int fd() const { return fd_; }
    Status close() {
        // The descriptor is given up before the result is known, so the destructor does not close
        // it a second time even when this close fails.
        const platform::ErrorNumber error = files_.close(std::exchange(fd_, -1));
        if (error != 0)
            return fail(platform::system_error_text(error));
        return {};
    }

  private:
    platform::FileSystem& files_;
    int fd_;
};

// Reads at most one byte past the length the source had: a source that keeps growing is refused
// by the length check instead of being copied for as long as it grows.
Status copy_bytes(platform::FileSystem& files, int from, int to, std::uint64_t length) {
    std::vector<std::uint8_t> buffer(copy_buffer_bytes);
    // For a source of 65536 bytes this is 65537: one full read, then a read of one byte that meets
    // the end of the file. If that byte does arrive, the source has grown and the second stamp
    // differs.
    std::uint64_t left = length + 1;
    while (left > 0) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        const ssize_t count = ::read(from, buffer.data(), wanted);
        // A read interrupted by a signal has moved nothing, so it is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(platform::last_system_error_text());
        if (count == 0)
            return {};
        const platform::ErrorNumber error = files.write_all(
            to, std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
        if (error != 0)
            return fail(platform::system_error_text(error));
        left -= static_cast<std::uint64_t>(count);
    }
    return {};
}

}  // namespace

Status copy_to_spool(platform::FileSystem& files, const std::filesystem::path& source,
                     const std::filesystem::path& spool, bool& created) {
    auto held = platform::HeldSource::open(source);
    if (!held)
        return fail("Artwork is unavailable or still being written: " + std::move(held).error());
    // Taken from the open descriptor, not the path, so both stamps describe the very file being
    // read.
    const Stamp before = TRY(stamp(held->descriptor()));

    const platform::NewFile made = files.create_new(spool);
    if (made.error != 0)
        return fail(platform::system_error_text(made.error));
    // Never set to false here, so the caller has to pass it in as false.
    created = true;
    SpoolFile copy(files, made.fd);
    TRY(copy_bytes(files, held->descriptor(), copy.fd(), before.size));
    if (const platform::ErrorNumber error = files.flush(copy.fd()); error != 0)
        return fail(platform::system_error_text(error));

    const Stamp after = TRY(stamp(held->descriptor()));
    if (after != before)
        return fail("Artwork changed during preparation. No job was submitted.");
    // Closed by hand because the destructor would discard the error.
    return copy.close();
}

}  // namespace app
