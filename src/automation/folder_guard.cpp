/*
 * Remembers which directories the two configured folders are, by device and inode number, and
 * later checks that the same paths still lead to them. capture has to run first and yields a guard
 * only if both folders pass; validate then looks at the disk afresh at each call and changes
 * nothing in the guard. Both combine three looks at a folder: lstat for its type, folder_identity
 * for its numbers, and canonical_text for links along the path.
 */
#include "automation/folder_guard.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "automation/path_rules.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/system_error.hpp"

namespace automation {
namespace {

constexpr std::string_view kMovedText =
    "An automation folder was moved, replaced, or became a link. Stop and select the intended "
    "folders again.";

Result<std::string> canonical_text(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    return canonical.string();
}

// lstat(2) of the folder itself; errno on failure.
int own_metadata(const std::string& path, struct stat& info) {
    return ::lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

bool plain_directory(const struct stat& info) {
    return S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

Result<FolderGuard::Folder> capture_folder(const std::string& path) {
    const std::string canonical = TRY(canonical_text(path));
    // canonical also resolves links in parent directories, which lstat of the folder itself cannot
    // show. If /data is a link to /mnt/disk, the path /data/in becomes /mnt/disk/in and is refused
    // here.
    if (!same_path(canonical, path))
        return fail("An automation folder moved or became a link.");
    struct stat info {};
    if (const int error = own_metadata(path, info); error != 0)
        return fail(platform::system_error_text(error));
    if (!plain_directory(info))
        return fail("An automation folder is no longer a directory.");
    const FolderIdentity identity = TRY(folder_identity(path));
    return FolderGuard::Folder{path, identity};
}

::Status validate_folder(const FolderGuard::Folder& folder) {
    struct stat info {};
    if (const int error = own_metadata(folder.path, info); error != 0)
        return fail("An automation folder is unavailable: " + platform::system_error_text(error));
    const FolderIdentity identity = TRY(folder_identity(folder.path));
    if (!plain_directory(info))
        return fail(std::string(kMovedText));
    const std::string canonical = TRY(canonical_text(folder.path));
    // The path text alone misses a replacement: a folder renamed away and created anew under its
    // old name has the same canonical path but another inode.
    if (!same_path(canonical, folder.path) || identity != folder.identity)
        return fail(std::string(kMovedText));
    return {};
}

}  // namespace

Result<FolderIdentity> folder_identity(const std::string& path) {
    const platform::UniqueFd folder(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.ok())
        return fail(platform::last_system_error_text());
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        return fail(platform::last_system_error_text());
    // With O_PATH, O_NOFOLLOW does not fail on a link but opens the link itself, so the type has
    // to be tested on the descriptor.
    if (S_ISLNK(info.st_mode))
        return fail("Automation folders cannot be links or placeholders.");
    return FolderIdentity{static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino)};
}

Result<FolderGuard> FolderGuard::capture(const AutomationConfig& config) {
    FolderGuard guard;
    for (const std::string* path : {&config.incoming_folder, &config.sent_folder})
        guard.folders_.push_back(TRY(capture_folder(*path)));
    return guard;
}

::Status FolderGuard::validate() const {
    for (const Folder& folder : folders_)
        TRY(validate_folder(folder));
    return {};
}

}  // namespace automation
