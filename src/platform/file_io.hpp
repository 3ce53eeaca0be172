#pragma once
// The file calls that app-data writers go through, so that a test can make any one of them fail.
#include <cstdint>
#include <filesystem>
#include <span>

namespace platform {

// The errno value of a failed call; 0 when the call succeeded.
using ErrorNumber = int;

struct NewFile {
    int fd = -1;
    ErrorNumber error = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Creates a file that must not exist yet, open for writing only, mode 0644 less the umask.
    virtual NewFile create_new(const std::filesystem::path& path) = 0;
    // Writes every byte, repeating partial and interrupted writes.
    virtual ErrorNumber write_all(int fd, std::span<const std::uint8_t> bytes) = 0;
    // Flushes the file's data and metadata to the disk.
    virtual ErrorNumber flush(int fd) = 0;
    virtual ErrorNumber close(int fd) = 0;
    // Renames `from` onto `to`, replacing a file there.
    virtual ErrorNumber replace(const std::filesystem::path& from,
                                const std::filesystem::path& to) = 0;
    // Flushes a folder's entries to the disk, so that a rename into it survives a power loss.
    virtual ErrorNumber flush_folder(const std::filesystem::path& folder) = 0;
    virtual ErrorNumber remove(const std::filesystem::path& path) = 0;
    // Moves `from` to `to` only while nothing exists at `to`: EEXIST otherwise. Where the file
    // system cannot rename that way, a hard link and an unlink do the same.
    virtual ErrorNumber rename_new(const std::filesystem::path& from,
                                   const std::filesystem::path& to);
};

// The machine's own file system.
FileSystem& system_file_system();

}  // namespace platform
