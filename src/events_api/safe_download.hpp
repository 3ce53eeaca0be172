#pragma once
// Sheet files named by the service: fetched only over HTTPS from a public, named host, connected
// only to the public addresses its name resolves to, no redirect followed, at most 40 MiB.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace events_api {

inline constexpr std::size_t largest_sheet_file = 41'943'040;
inline constexpr long sheet_download_timeout_seconds = 45;

struct DownloadUrl {
    std::string text;  // the serialised form: what is fetched, never the text that was checked
    std::string host;  // lower case, as written in `text` (a trailing dot kept)
};

Result<DownloadUrl> safe_download_url(std::string_view text);

// Certificates of ca_file are trusted instead of the system's when given, as for the account.
Result<std::string> download_now(const DownloadUrl& url,
                                 const std::optional<std::filesystem::path>& ca_file);

platform::Task<Result<std::string>> download(platform::AsyncRuntime& runtime, DownloadUrl url,
                                             std::optional<std::filesystem::path> ca_file);

}  // namespace events_api
