#pragma once
// Bringing a local image, sound, video or colour filter into the capture store, the only place
// capture effects are taken from: one new "asset-…" folder per import.
#include <filesystem>
#include <memory>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace booth {

// "Unknown asset type" for anything but "image", "audio", "video" or "filter".
Status check_media_kind(const std::string& kind);

// Under the back-end lock, the dialog included: {"name", "path"} of the copy, or one error text.
platform::Task<Result<json::Tree>> import_media(platform::AsyncRuntime& runtime,
                                                std::shared_ptr<platform::SystemDialogs> dialogs,
                                                std::filesystem::path data_dir, std::string kind);

}  // namespace booth
