#pragma once
// The ICC profiles installed on this system, found where colour-managed applications look for
// them, and merged into the profile store: a profile the store already holds keeps its record.
#include <filesystem>
#include <string>
#include <vector>

#include "color/profile_import.hpp"
#include "color/profile_store.hpp"
#include "platform/result.hpp"

namespace color {

struct DiscoveredProfile {
    std::string id;
    std::filesystem::path path;
    std::string file_name;
};

// The system's and the user's ICC folders, in the order they are walked. The user's data folder
// follows XDG_DATA_HOME as the colour tools do.
std::vector<std::filesystem::path> installed_profile_roots(const std::filesystem::path& home);

// The explicit paths first (files only), then each root's tree depth first in ascending path
// order; symbolic links are neither followed nor listed, and of identical files the first wins.
std::vector<DiscoveredProfile> discover_candidates(
    const std::vector<std::filesystem::path>& roots,
    const std::vector<std::filesystem::path>& explicit_paths);

// The store's profiles with every discovered one it lacks imported; a profile that fails to
// import is left out without a trace. Sorted for display.
Result<std::vector<ColorProfile>> import_discovered_profiles(
    const std::filesystem::path& data_dir, const std::vector<DiscoveredProfile>& discovered,
    const ProfileInspector& inspector);

}  // namespace color
