/*
 * Sets owner-only permissions on folders and files, and supplies a FileSystem whose new files
 * start with them. Only create_new differs from the system's own; the other overrides pass their
 * calls on to it. A rename keeps a file's mode, so a private file moved with replace stays
 * private.
 */
#include "platform/file_private.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/system_error.hpp"

namespace platform {

namespace {

constexpr mode_t private_folder_mode = 0700;
constexpr mode_t private_file_mode = 0600;

class PrivateFileSystem final : public FileSystem {
  public:
    NewFile create_new(const std::filesystem::path& path) override {
        // O_EXCL matters for the mode too: open applies it only to a file it creates, so an
        // existing file would keep its own.
        const int fd =
            ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, private_file_mode);
        if (fd < 0)
            return {.fd = -1, .error = errno};
        return {.fd = fd, .error = 0};
    }
    ErrorNumber write_all(int fd, std::span<const std::uint8_t> bytes) override {
        return system_file_system().write_all(fd, bytes);
    }
    ErrorNumber flush(int fd) override { return system_file_system().flush(fd); }
    ErrorNumber close(int fd) override { return system_file_system().close(fd); }
    ErrorNumber replace(const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
        return system_file_system().replace(from, to);
    }
    ErrorNumber flush_folder(const std::filesystem::path& folder) override {
        return system_file_system().flush_folder(folder);
    }
    ErrorNumber remove(const std::filesystem::path& path) override {
        return system_file_system().remove(path);
    }
};

}  // namespace

Status create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail(system_error_text(error.value()));
    // create_directories leaves the mode of an existing folder alone and gives new ones the
    // default, so the mode is set here in both cases. Only the last folder of the path is changed.
    if (::chmod(folder.c_str(), private_folder_mode) != 0)
        return fail(last_system_error_text());
    return {};
}

Status make_file_private(const std::filesystem::path& path) {
    if (::chmod(path.c_str(), private_file_mode) != 0)
        return fail(last_system_error_text());
    return {};
}

FileSystem& private_file_system() {
    static PrivateFileSystem files;
    return files;
}

}  // namespace platform
