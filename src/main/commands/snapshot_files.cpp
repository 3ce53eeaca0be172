/*
 * Maps a snapshot id to its file and deletes that file, both by way of the same id check.
 */
#include "main/commands/snapshot_files.hpp"

#include <system_error>

#include "state/ids.hpp"

namespace app {

std::optional<std::filesystem::path> snapshot_file(const std::filesystem::path& data_dir,
                                                   std::string_view id) {
    if (!state::valid_id(id))
        return std::nullopt;
    return state::snapshot_path(data_dir, id);
}

void remove_snapshot(const std::filesystem::path& data_dir, std::string_view id) {
    const std::optional<std::filesystem::path> file = snapshot_file(data_dir, id);
    if (!file)
        return;
    // With an error code passed in, a failed removal is dropped here instead of thrown.
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
}

}  // namespace app
