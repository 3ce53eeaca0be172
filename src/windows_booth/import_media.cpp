/*
 * Copies one chosen media file into an import folder once its extension, type and size have been
 * accepted. The size is taken by path, the type is tested again on the opened descriptor, and the
 * first size then bounds the copy loop, so growth during the copy is noticed. The source is opened
 * before the destination is created, so a source refused up to that point leaves no file behind.
 */
#include "windows_booth/import_media.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"
#include "platform/unicode_lossy.hpp"
#include "windows_booth/media_names.hpp"

namespace windows_booth {

namespace {

constexpr std::size_t kCopyBuffer = std::size_t{64} * 1024;
constexpr const char* kNotMedia = "Media must be a regular file up to 250 MB.";

Result<std::uint64_t> checked_size(const std::filesystem::path& chosen) {
    struct stat info {};
    // stat follows symbolic links, so a link is judged by the file it leads to.
    if (::stat(chosen.c_str(), &info) != 0)
        return fail(platform::last_system_error_text());
    // The limit itself is allowed: 250 × 1024 × 1024 = 262,144,000 bytes pass, one byte more is
    // refused.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxMediaBytes)
        return fail(kNotMedia);
    return static_cast<std::uint64_t>(info.st_size);
}

// Never blocks on what was swapped in after the check: a FIFO opens at once and is refused.
Result<platform::UniqueFd> open_chosen(const std::filesystem::path& chosen) {
    platform::UniqueFd from(::open(chosen.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!from.ok())
        return fail(platform::last_system_error_text());
    struct stat info {};
    if (::fstat(from.get(), &info) != 0)
        return fail(platform::last_system_error_text());
    if (!S_ISREG(info.st_mode))
        return fail(kNotMedia);
    return from;
}

// write may take fewer bytes than offered, so the loop goes on from where it stopped; a call
// interrupted by a signal is simply repeated.
Status write_all(int to, const char* bytes, std::size_t size) {
    for (std::size_t written = 0; written < size;) {
        const ssize_t put = ::write(to, bytes + written, size - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return fail(platform::last_system_error_text());
        written += static_cast<std::size_t>(put);
    }
    return {};
}

// At most one byte past the checked size: more means the file grew after the check.
Status copy_checked(int from, int to, std::uint64_t size) {
    std::string buffer(kCopyBuffer, '\0');
    std::uint64_t copied = 0;
    for (;;) {
        // With a size of 100 the first read asks for 101 bytes. An unchanged file gives 100, then
        // the next read asks for 1 and gets 0, which ends the copy. Since copied never exceeds
        // size here, wanted is at least 1, and a result of 0 can only mean the end of the file.
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size + 1 - copied));
        const ssize_t got = ::read(from, buffer.data(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(platform::last_system_error_text());
        if (got == 0)
            return {};
        TRY(write_all(to, buffer.data(), static_cast<std::size_t>(got)));
        copied += static_cast<std::uint64_t>(got);
        if (copied > size)
            return fail(kNotMedia);
    }
}

}  // namespace

Result<json::Tree> import_media(const std::filesystem::path& chosen,
                                const std::filesystem::path& folder,
                                const std::vector<std::string>& extensions) {
    const std::string extension = lowered_extension(chosen);
    if (extension.empty() ||
        std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
        return fail("Choose a supported local media file.");
    const std::uint64_t size = TRY(checked_size(chosen));
    const platform::UniqueFd from = TRY(open_chosen(chosen));
    const std::filesystem::path copy = folder / ("asset." + extension);
    // O_EXCL turns an "asset" file that already exists into an error instead of overwriting it.
    const platform::UniqueFd to(
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644));
    if (!to.ok())
        return fail(platform::last_system_error_text());
    TRY(copy_checked(from.get(), to.get(), size));
    // Write errors that the system reports late surface here, before the path is handed out.
    if (::fsync(to.get()) != 0)
        return fail(platform::last_system_error_text());
    return json::Tree{{"name", platform::lossy_path_text(chosen.filename())},
                      {"path", copy.string()}};
}

}  // namespace windows_booth
