#pragma once
// The helper-driven photo commands: demonstration photos, photos imported from disk and helper
// capture (`booth_photos`), a video session (`booth_video`) and the camera list
// (`booth_cameras`). Capture effects are taken only from the capture store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "platform/system_dialogs.hpp"

namespace booth {

struct PhotoRequest {
    std::string action;
    std::uint32_t count = 0;
    std::optional<std::uint32_t> countdown;
    json::Tree settings;  // the capture settings; null when none were given
};

// The action and the count, checked before the back-end lock is taken.
Status check_photo_request(const PhotoRequest& request);

// The capture request of the settings: every key present, each checked or defaulted.
Result<json::Tree> capture_request(const std::filesystem::path& data_dir,
                                   const PhotoRequest& request);

// Under the back-end lock, the helper's run and the import dialog included: the helper's answer.
platform::Task<Result<json::Tree>> take_photos(platform::AsyncRuntime& runtime,
                                               std::shared_ptr<platform::SystemDialogs> dialogs,
                                               std::filesystem::path data_dir,
                                               Result<std::filesystem::path> resources,
                                               PhotoRequest request);

// Duration, countdown and effect files, checked before the back-end lock is taken.
Status check_video_settings(const std::filesystem::path& data_dir, const json::Tree& settings);

// Under the back-end lock: the new video session's record.
platform::Task<Result<json::Tree>> record_video(platform::AsyncRuntime& runtime,
                                                std::filesystem::path data_dir,
                                                Result<std::filesystem::path> resources,
                                                json::Tree settings, json::Tree guest_data);

}  // namespace booth
