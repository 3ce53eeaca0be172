#pragma once
// One update check: the manifest, the download (or the stored copy that still verifies), the
// signature and identity tests, and the verified update left ready in the runtime. Every step is
// published in the status.
#include <memory>
#include <string_view>

#include "platform/async_runtime.hpp"
#include "platform/result.hpp"
#include "updates/update_runtime.hpp"

namespace updates {

inline constexpr std::string_view not_public_build_text =
    "Updates are available in the public Print build.";
inline constexpr std::string_view check_failed_text =
    "Could not check for updates. You can keep printing and try again later.";
inline constexpr std::string_view https_only_text = "The update download must use HTTPS.";
inline constexpr std::string_view cached_incomplete_text =
    "Cached update is incomplete. Check again.";
inline constexpr std::string_view cached_changed_text =
    "The cached update changed. Check again to download a fresh copy.";
inline constexpr std::string_view download_failed_text =
    "Update download could not be verified. The current app is unchanged; try again later.";

// Succeeds at once, changing nothing, while another check or an install runs.
platform::Task<::Status> check(std::shared_ptr<Runtime> runtime,
                               std::shared_ptr<platform::AsyncRuntime> async);

}  // namespace updates
