#pragma once
// A guest session laid out by the rendering helper: the request checked and stored as "input.json"
// in the session's folder, the helper's answer completed with the session's identity and stored as
// its "session.json". An earlier capture session of the same photos and event is rendered in place.
// The caller holds the back-end lock for the whole run.
#include <filesystem>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace booth {

platform::Task<Result<json::Tree>> render(platform::AsyncRuntime& runtime,
                                          std::filesystem::path data_dir,
                                          Result<std::filesystem::path> resources,
                                          json::Tree settings);

}  // namespace booth
