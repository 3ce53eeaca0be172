/*
 * Decides whether a folder can serve as incoming or sent folder and returns its canonical path.
 * `check_folder` resolves links, then tests the directory, the volume's file system and the
 * separation from the data folder, stopping at the first failure. These tests work on the resolved
 * path, so a link is judged by its target.
 */
#include "automation/folder_check.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "automation/path_rules.hpp"
#include "platform/system_error.hpp"
#include "platform/utf8.hpp"

namespace automation {
namespace {

constexpr std::array<std::uint32_t, 3> kSafeMagics{
    0xEF53,      // ext2/3/4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
};

constexpr std::array<std::uint32_t, 15> kNotLocalMagics{
    0x6969,      // nfs
    0xFF534D42,  // cifs
    0xFE534D42,  // smb2
    0x517B,      // smb
    0x564C,      // ncp
    0x5346414F,  // afs
    0x00C36400,  // ceph
    0x73757245,  // coda
    0x01021997,  // 9p
    0x65735546,  // fuse
    0x65735543,  // fusectl
    0x9660,      // iso9660
    0x15013346,  // udf
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
};

bool holds(std::span<const std::uint32_t> magics, long magic) {
    for (const std::uint32_t known : magics) {
        // The argument is signed: where long has 32 bits, 0xFE534D42 arrives as -28095166, and the
        // cast brings it back to the table's value.
        if (static_cast<std::uint32_t>(magic) == known)
            return true;
    }
    return false;
}

Error unavailable(int error_number) {
    return fail("Folder is unavailable: " + platform::system_error_text(error_number));
}

Result<std::string> canonical_folder(const std::string& folder) {
    // Given a null buffer, realpath allocates the result itself, so it must be released with free.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                               &std::free);
    if (!resolved)
        return unavailable(errno);
    std::string canonical(resolved.get());
    // The configuration is stored as JSON text: a name that is not UTF-8 cannot be kept exactly.
    if (!platform::is_utf8(canonical))
        return unavailable(EILSEQ);
    return canonical;
}

Status check_directory(const std::string& canonical) {
    struct stat info {};
    if (::stat(canonical.c_str(), &info) != 0)
        return unavailable(errno);
    if (!S_ISDIR(info.st_mode))
        return fail("Incoming and sent locations must be folders.");
    return {};
}

Status check_volume(const std::string& canonical) {
    struct statfs volume {};
    if (::statfs(canonical.c_str(), &volume) != 0)
        return fail(platform::last_system_error_text());
    switch (volume_kind(volume.f_type)) {
        case VolumeKind::Safe:
            return {};
        case VolumeKind::NotLocal:
            return fail(
                "Automated printing requires local storage. Dropbox files must be available "
                "offline.");
        case VolumeKind::UnsafeLocal:
            break;
    }
    return fail("Safe sent-folder archiving requires an NTFS or ReFS local drive.");
}

// The data folder as the same canonicalisation gives it; as given when it cannot be resolved.
std::string canonical_data_dir(const std::filesystem::path& data_dir) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(data_dir, error);
    return error ? data_dir.lexically_normal().string() : canonical.string();
}

}  // namespace

// 0xEF53 gives Safe and 0x6969 gives NotLocal. A value in neither table gives UnsafeLocal, which
// `check_volume` also refuses, so a file system must be listed in `kSafeMagics` to pass.
VolumeKind volume_kind(long magic) {
    if (holds(kSafeMagics, magic))
        return VolumeKind::Safe;
    if (holds(kNotLocalMagics, magic))
        return VolumeKind::NotLocal;
    return VolumeKind::UnsafeLocal;
}

Result<std::string> check_folder(const std::string& folder, const std::filesystem::path& data_dir) {
    // Tested before resolving, because realpath would complete a relative path from the current
    // directory and accept it.
    if (!is_absolute(folder))
        return fail("Choose an absolute local folder path.");
    std::string canonical = TRY(canonical_folder(folder));
    TRY(check_directory(canonical));
    TRY(check_volume(canonical));
    const std::string data = canonical_data_dir(data_dir);
    // Both directions count: with the data folder at /home/u/app, both /home/u and /home/u/app/in
    // are refused.
    if (path_within(canonical, data) || path_within(data, canonical))
        return fail("Choose folders separate from the app's data folder.");
    return canonical;
}

}  // namespace automation
