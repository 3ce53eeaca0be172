#pragma once
// The driver-settings snapshot files of the saved presets, reached only through identifiers that
// pass the identifier rule: a damaged or edited state.json can never lead a path out of
// "snapshots".
#include <filesystem>
#include <optional>
#include <string_view>

namespace app {

// "snapshots/<id>.plist" of the data folder; nothing when `id` is not a valid identifier.
std::optional<std::filesystem::path> snapshot_file(const std::filesystem::path& data_dir,
                                                   std::string_view id);

// Deletes the snapshot file of `id` when there is one. A file that is already gone, or that cannot
// be deleted, is left as it is: the saved state no longer names it.
void remove_snapshot(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace app
