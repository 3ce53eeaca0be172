#pragma once
// A copy of one of a session's files (a photo, a media file, a product) saved where the user
// chooses. Only files in the booth's own storage are offered; the session record stays as it is.
#include <filesystem>
#include <memory>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace booth {

// Checked before the caller waits for the back-end lock.
Status check_asset_kind(const std::string& kind);

struct AssetRequest {
    std::string session_id;
    std::uint64_t index;
    std::string kind;  // "media", "photos" or "products"
};

// The caller holds the back-end lock for the whole run, the dialog included.
platform::Task<Result<json::Tree>> export_artwork(platform::AsyncRuntime& runtime,
                                                  std::shared_ptr<platform::SystemDialogs> dialogs,
                                                  std::filesystem::path data_dir,
                                                  AssetRequest request);

}  // namespace booth
