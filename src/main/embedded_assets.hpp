#pragma once
// The built front end, compiled into the program: every file of the front-end build as one Brotli
// stream, and the rules by which the window's requests for the app's origin are answered from it.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace app {

struct AssetEntry {
    std::string_view key;  // "/" + the path inside the build folder, "/" as separator
    std::span<const unsigned char> brotli;
    std::size_t size;  // bytes once decompressed
};

// A read-only map from key to file, fixed when the program is built.
class AssetTable {
  public:
    // `entries` sorted by key, bytewise.
    explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

    // The file's bytes, decompressed anew on every call, or nothing when no entry has that key.
    Result<std::optional<std::string>> lookup(std::string_view key) const;
    std::span<const AssetEntry> entries() const { return entries_; }

  private:
    std::span<const AssetEntry> entries_;
};

// The table of this build's front end (generated when the program is built).
AssetTable embedded_asset_table();

struct AssetResponse {
    std::string bytes;
    std::string media_type;
};

// Answers a request of the web view for `request_path` of the app's origin; falls back to the index
// document, so only a table without one answers an error.
Result<AssetResponse> answer_asset_request(const AssetTable& table, std::string_view request_path);

}  // namespace app
