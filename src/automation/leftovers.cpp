/*
 * Cleans two folders below the data directory, each in the same two steps: collect the paths still
 * in use, then remove the regular files outside that set. Paths are compared as spelled, so the
 * set and the directory listing both have to start from the same data_dir.
 */
#include "automation/leftovers.hpp"

#include <set>
#include <string>
#include <system_error>

#include "state/ids.hpp"
#include "state/saved_state.hpp"

namespace automation {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFrozenPrefix = "automation-snapshot-";
constexpr std::string_view kSpoolFolder = "automation-spool";

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Without a readable saved state nothing tells which copies are unused: they all stay.
void remove_frozen_settings(const fs::path& data_dir) {
    const Result<state::SavedState> saved = state::load_state(data_dir);
    if (!saved)
        return;
    std::set<fs::path> named;
    for (const state::StoredPreset& stored : saved->presets)
        if (stored.snapshot_id)
            named.insert(state::snapshot_path(data_dir, *stored.snapshot_id));
    std::error_code error;
    // With an error code given, a missing folder yields an empty listing and no exception.
    for (const fs::directory_entry& file : fs::directory_iterator(data_dir / "snapshots", error)) {
        // Files without the prefix stay, even if no preset names them.
        const bool frozen = file.path().filename().string().starts_with(kFrozenPrefix);
        if (frozen && file.is_regular_file(error) && !named.contains(file.path()))
            remove_quietly(file.path());
    }
}

void remove_finished_spool(const fs::path& data_dir, const Journal& journal) {
    std::set<fs::path> needed;
    for (const Entry& entry : journal.entries)
        if (entry.status != Status::Archived)
            needed.insert(entry.spool(data_dir));
    std::error_code error;
    // No prefix is asked for here, so a copy whose entry never reached the journal goes as well.
    for (const fs::directory_entry& file : fs::directory_iterator(data_dir / kSpoolFolder, error))
        if (file.is_regular_file(error) && !needed.contains(file.path()))
            remove_quietly(file.path());
}

}  // namespace

void remove_leftovers(const fs::path& data_dir, const Journal& journal) {
    remove_frozen_settings(data_dir);
    remove_finished_spool(data_dir, journal);
}

}  // namespace automation
