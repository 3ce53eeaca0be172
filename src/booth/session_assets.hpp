#pragma once
// A file of a session record: an element of its "media", "photos" or "products" array, which is
// the path itself (photos) or carries it as `filePath`.
#include <cstdint>
#include <string>

#include "json/tree.hpp"
#include "platform/result.hpp"

namespace booth {

// "Asset unavailable" without such an element, "Missing asset" when it names no path.
Result<std::string> asset_path(const json::Tree& record, const std::string& kind,
                               std::uint64_t index);

}  // namespace booth
