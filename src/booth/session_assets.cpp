/*
 * Looks a path up in a session record without touching the disk, so where the path leads is for
 * the caller to check.
 */
#include "booth/session_assets.hpp"

#include "booth/tree_rules.hpp"

namespace booth {

Result<std::string> asset_path(const Tree& record, const std::string& kind, std::uint64_t index) {
    const Tree& assets = member(record, kind);
    // With three elements, index 2 is the last one accepted.
    if (!assets.is_array() || index >= assets.size())
        return fail("Asset unavailable");
    const Tree& asset = assets[index];
    const Tree& path = asset.is_string() ? asset : member(asset, "filePath");
    if (!path.is_string())
        return fail("Missing asset");
    return path.get<std::string>();
}

}  // namespace booth
