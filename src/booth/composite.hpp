#pragma once
// Stickers placed over photos by the rendering helper, in a work folder of its own in the capture
// store. The counts are checked before the caller waits for the back-end lock; the rest runs under
// it.
#include <filesystem>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace booth {

Status check_composite_counts(const json::Tree& photos, const json::Tree& stickers);

// The helper's answer as it is.
platform::Task<Result<json::Tree>> composite(platform::AsyncRuntime& runtime,
                                             std::filesystem::path data_dir,
                                             Result<std::filesystem::path> resources,
                                             json::Tree photos, json::Tree stickers);

}  // namespace booth
