/*
 * Searches folders and single files for color profiles and imports the ones not stored yet.
 * discover_candidates fills a stack of paths, and Discovery empties it, adding the content of each
 * folder as it goes and remembering folders, files and identifiers already reached.
 * import_discovered_profiles then merges the candidates with the stored profiles by identifier.
 * Unreadable paths and failed imports are skipped, but a failure to list the stored profiles ends
 * the import.
 */
#include "color/profile_discovery.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "platform/utf8.hpp"

namespace color {
namespace {

struct WorkEntry {
    std::filesystem::path path;
    std::int32_t depth = 0;
    // Set for a path the caller named as a single file; if it turns out to be a folder, it is not
    // searched.
    bool explicit_path = false;
};

std::filesystem::path user_data_folder(const std::filesystem::path& home) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored like an unset one, and the folder under home is used instead.
    if (data_home != nullptr && std::filesystem::path(data_home).is_absolute())
        return data_home;
    return home / ".local" / "share";
}

// One discovery's memory of what it has already reached.
class Discovery {
  public:
    void walk(std::vector<WorkEntry>& work) {
        while (!work.empty()) {
            WorkEntry entry = std::move(work.back());
            work.pop_back();
            visit(std::move(entry), work);
        }
    }
    std::vector<DiscoveredProfile> take() { return std::move(found_); }

  private:
    void visit(WorkEntry entry, std::vector<WorkEntry>& work) {
        // Only starting paths have their symbolic links resolved. Links met inside a folder keep a
        // depth above 0 and are dropped by the lstat test below, so a link cannot lead the search
        // in a circle.
        if (entry.depth == 0) {
            std::error_code error;
            entry.path = std::filesystem::canonical(entry.path, error);
            if (error)
                return;
        }
        struct stat info {};
        if (::lstat(entry.path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
            return;
        if (S_ISDIR(info.st_mode)) {
            if (!entry.explicit_path)
                push_folder(entry, work);
            return;
        }
        add_file(entry.path);
    }

    void push_folder(const WorkEntry& folder, std::vector<WorkEntry>& work) {
        // Starting folders may overlap, and the second visit to the same folder ends here.
        if (!visited_folders_.insert(folder.path).second)
            return;
        std::error_code error;
        std::filesystem::directory_iterator listing(folder.path, error);
        if (error)
            return;
        std::vector<std::filesystem::path> entries;
        // An error in increment turns the iterator into the end, so the loop stops and keeps the
        // entries read so far.
        for (const std::filesystem::directory_iterator end; listing != end;
             listing.increment(error)) {
            entries.push_back(listing->path());
        }
        // The order of a directory listing is unspecified; sorting makes repeated searches visit
        // the entries alike.
        std::sort(entries.begin(), entries.end());
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
            work.push_back({*entry, folder.depth + 1, false});
    }

    void add_file(const std::filesystem::path& path) {
        // Tested before hashing, so a file reached twice is read once.
        if (!seen_files_.insert(path).second)
            return;
        Result<std::string> id = hash_and_copy_profile(path);
        // Two paths with the same identifier give one result, and the path reached first wins.
        if (!id || !seen_ids_.insert(*id).second)
            return;
        std::string file_name = path.filename().string();
        if (file_name.empty() || !platform::is_utf8(file_name))
            return;
        found_.push_back({std::move(id).take(), path, std::move(file_name)});
    }

    std::set<std::filesystem::path> visited_folders_;
    std::set<std::filesystem::path> seen_files_;
    std::set<std::string> seen_ids_;
    std::vector<DiscoveredProfile> found_;
};

}  // namespace

std::vector<std::filesystem::path> installed_profile_roots(const std::filesystem::path& home) {
    return {"/usr/share/color/icc", "/usr/local/share/color/icc", user_data_folder(home) / "icc",
            home / ".color" / "icc", "/var/lib/colord/icc"};
}

std::vector<DiscoveredProfile> discover_candidates(
    const std::vector<std::filesystem::path>& roots,
    const std::vector<std::filesystem::path>& explicit_paths) {
    std::vector<WorkEntry> work;
    // The stack is emptied from the back, so everything is pushed in reverse. With roots A and B
    // and explicit file x, the visits run x, A with its content, then B, and x wins over a
    // duplicate in A.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        work.push_back({*root, 0, false});
    for (auto path = explicit_paths.rbegin(); path != explicit_paths.rend(); ++path)
        work.push_back({*path, 0, true});
    Discovery discovery;
    discovery.walk(work);
    return discovery.take();
}

Result<std::vector<ColorProfile>> import_discovered_profiles(
    const std::filesystem::path& data_dir, const std::vector<DiscoveredProfile>& discovered,
    const ProfileInspector& inspector) {
    std::vector<ColorProfile> stored = TRY(list_profiles(data_dir));
    std::map<std::string, ColorProfile> merged;
    for (ColorProfile& profile : stored) {
        // Copied before the profile is moved, because the map needs both.
        std::string id = profile.id;
        merged.emplace(std::move(id), std::move(profile));
    }
    for (const DiscoveredProfile& candidate : discovered) {
        if (merged.contains(candidate.id))
            continue;
        Result<ColorProfile> imported =
            import_path_with(data_dir, candidate.path, candidate.file_name, inspector);
        if (imported) {
            // The key is the identifier of the profile as imported, which need not be the
            // candidate's if the file changed in between.
            std::string id = imported->id;
            merged.insert_or_assign(std::move(id), std::move(imported).take());
        }
    }
    std::vector<ColorProfile> profiles;
    profiles.reserve(merged.size());
    for (auto& [id, profile] : merged)
        profiles.push_back(std::move(profile));
    // The map yields the profiles by identifier, so the order for the caller is set here.
    sort_profiles(profiles);
    return profiles;
}

}  // namespace color
