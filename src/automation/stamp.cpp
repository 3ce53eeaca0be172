/*
 * Reads file metadata through statx and condenses it into a Stamp. Both metadata_of() overloads
 * and metadata_at() ask for the same fields, so stamps taken by path and by descriptor can be
 * compared.
 */
#include "automation/stamp.hpp"

#include <fcntl.h>

#include <cerrno>
#include <limits>

#include "platform/system_error.hpp"

namespace automation {
namespace {

constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

// Birth time is optional in statx, so the mask is checked before the field is used. Missing or
// pre-1970 times become 0.
std::uint64_t birth_ns(const struct statx& metadata) {
    if ((metadata.stx_mask & STATX_BTIME) == 0 || metadata.stx_btime.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(metadata.stx_btime.tv_sec) * kNanosecondsPerSecond +
           metadata.stx_btime.tv_nsec;
}

}  // namespace

Result<Stamp> Stamp::from(const struct statx& metadata) {
    const std::int64_t seconds = metadata.stx_mtime.tv_sec;
    if (seconds < 0)
        return fail("second time provided was later than self");
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const auto whole = static_cast<std::uint64_t>(seconds);
    // Divides instead of multiplying, so the test itself cannot overflow. The largest value that
    // passes is 18446744073 seconds with at most 709551615 nanoseconds.
    if (whole > (largest - metadata.stx_mtime.tv_nsec) / kNanosecondsPerSecond)
        return fail("Unsupported file modification date.");
    return Stamp{.len = metadata.stx_size,
                 .modified_ns = whole * kNanosecondsPerSecond + metadata.stx_mtime.tv_nsec,
                 .device = birth_ns(metadata),
                 .inode = metadata.stx_ino};
}

int metadata_at(int folder_fd, const char* name, struct statx& metadata) {
    // NOFOLLOW describes a link itself, not its target.
    if (::statx(folder_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kWanted, &metadata) != 0)
        return errno;
    return 0;
}

Result<struct statx> metadata_of(const std::string& path) {
    struct statx metadata {};
    if (const int error = metadata_at(AT_FDCWD, path.c_str(), metadata); error != 0)
        return fail(platform::system_error_text(error));
    return metadata;
}

Result<struct statx> metadata_of(int fd) {
    struct statx metadata {};
    // The empty name with AT_EMPTY_PATH makes statx describe fd itself, even if its path now names
    // another file.
    if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &metadata) != 0)
        return fail(platform::last_system_error_text());
    return metadata;
}

}  // namespace automation
