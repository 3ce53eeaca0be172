#pragma once
// One call of the rendering helper: the served actions only, one process per call on the blocking
// pool, its standard output read as one JSON value of at most 16 MiB. A helper that answers no
// JSON, or writes more (it is then ended with its process group), leaves the first 64 KiB of its
// standard error in the work folder's "windows-component-error.txt"; the rest of it is read and
// dropped.
#include <chrono>
#include <filesystem>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace windows_booth {

// A helper that has not ended by then is killed with its process group; a hung helper would
// otherwise hold the back-end lock, and with it every print, for ever.
inline constexpr std::chrono::milliseconds kHelperTimeLimit = std::chrono::minutes(5);

struct HelperCall {
    std::string action;
    std::filesystem::path work_folder;
    std::string request;  // a request file's path or JSON text, as the action takes it
    std::chrono::milliseconds time_limit = kHelperTimeLimit;
};

// `resources` is the application's resource folder, or why it is not known.
platform::Task<Result<json::Tree>> helper(platform::AsyncRuntime& runtime,
                                          Result<std::filesystem::path> resources, HelperCall call);

}  // namespace windows_booth
