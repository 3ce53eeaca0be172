/*
 * Lists the printable files of the incoming folder with their stamps, and counts over repeated
 * scans how long a stamp has stayed the same. scan() keeps no state, while Stability carries its
 * counters from one call to the next. The count therefore measures scans, not time, and ready() is
 * meant to get each scan's complete list.
 */
#include "automation/scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "automation/path_rules.hpp"
#include "platform/system_error.hpp"
#include "platform/utf8.hpp"

namespace automation {
namespace {

constexpr std::string_view kMovedText =
    "The incoming folder moved or became a link. Stop and choose the folder again.";
constexpr std::uint32_t kReadyAfter = 4;

bool eligible_name(std::string_view name) {
    // A name that is not UTF-8 could never be journalled; it stays where it is, unprinted.
    if (!platform::is_utf8(name))
        return false;
    if (name.starts_with('.'))
        return false;
    const std::string lowered = ascii_lower(name);
    static constexpr std::array<std::string_view, 5> kUnfinished{".part", ".partial", ".tmp",
                                                                 ".download", ".crdownload"};
    // The marker may stand anywhere in the name, so "a.part1.pdf" is skipped although its
    // extension is pdf.
    for (const std::string_view marker : kUnfinished) {
        if (lowered.find(marker) != std::string::npos)
            return false;
    }
    const std::string extension = lowered_extension(name);
    return extension == "pdf" || extension == "png";
}

::Status check_folder_in_place(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error)
        return fail(platform::system_error_text(error.value()));
    // canonical() resolves links along the whole path, so a parent replaced by a link shows up as
    // a different path.
    if (!same_path(canonical.string(), folder))
        return fail(std::string(kMovedText));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return fail(platform::last_system_error_text());
    if (!S_ISDIR(info.st_mode))
        return fail(std::string(kMovedText));
    return {};
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

Result<std::vector<ScannedFile>> scan(const std::string& folder) {
    TRY(check_folder_in_place(folder));
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(folder.c_str()));
    if (!directory)
        return fail("Could not read incoming folder: " + platform::last_system_error_text());
    const int folder_fd = ::dirfd(directory.get());
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::vector<ScannedFile> files;
    while (true) {
        // readdir() returns null both at the end and on failure. Clearing errno first is what
        // tells the two apart.
        errno = 0;
        const dirent* listed = ::readdir(directory.get());
        if (listed == nullptr) {
            if (errno != 0)
                return fail(platform::last_system_error_text());
            break;
        }
        const std::string_view name(listed->d_name);
        if (name == "." || name == ".." || !eligible_name(name))
            continue;
        struct statx metadata {};
        // A file may vanish between the listing and this call, so a failure skips the name instead
        // of failing the scan. Links are not followed and then fail the regular-file test.
        if (metadata_at(folder_fd, listed->d_name, metadata) != 0)
            continue;
        if (!S_ISREG(metadata.stx_mode) || metadata.stx_size == 0)
            continue;
        const Stamp stamp = TRY(Stamp::from(metadata));
        files.push_back(ScannedFile{prefix + std::string(name), stamp});
    }
    // Every path shares the folder, so byte order of the whole path is byte order of the names.
    std::stable_sort(files.begin(), files.end(),
                     [](const ScannedFile& a, const ScannedFile& b) { return a.path < b.path; });
    return files;
}

std::vector<ScannedFile> Stability::ready(std::vector<ScannedFile> scanned,
                                          const Baseline& baseline) {
    // These views point into the paths in scanned, so both clean-ups must come before the loop
    // below moves files out.
    std::unordered_set<std::string_view> present;
    present.reserve(scanned.size());
    for (const ScannedFile& file : scanned)
        present.insert(file.path);
    std::erase_if(counters, [&](const auto& item) { return !present.contains(item.first); });
    std::erase_if(handled, [&](const auto& item) { return !present.contains(item.first); });

    std::vector<ScannedFile> ready_files;
    for (ScannedFile& file : scanned) {
        // A baseline or handled file is passed over only while its stamp is the same; a new
        // version under the old name is counted like a new file.
        if (const auto base = baseline.find(file.path);
            base != baseline.end() && base->second == file.stamp) {
            continue;
        }
        if (const auto done = handled.find(file.path);
            done != handled.end() && done->second == file.stamp) {
            continue;
        }
        // A new path starts at 0 and is raised to 1 at once, so it becomes ready on its fourth
        // scan. It is offered again on later scans until it is handled or changes.
        Count& count = counters.try_emplace(file.path, Count{file.stamp, 0}).first->second;
        if (count.stamp == file.stamp) {
            if (count.seen < std::numeric_limits<std::uint32_t>::max())
                ++count.seen;
            if (count.seen >= kReadyAfter)
                ready_files.push_back(std::move(file));
        } else {
            // This scan is already the first sighting of the new stamp, hence 1 and not 0.
            count = Count{file.stamp, 1};
        }
    }
    return ready_files;
}

}  // namespace automation
