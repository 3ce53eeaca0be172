#pragma once
// A guest's acceptance of a session: the record marked accepted and, at a magnet event, its photos
// handed to the event's magnet queue, after which every full sheet is laid out. Accepting again
// queues nothing twice. The caller holds the back-end lock for the whole run.
#include <filesystem>
#include <string>

#include "json/tree.hpp"
#include "platform/async_runtime.hpp"
#include "platform/result.hpp"

namespace booth {

// {"queue": the queue's summary, "session": the record as written}.
platform::Task<Result<json::Tree>> accept_session(platform::AsyncRuntime& runtime,
                                                  std::filesystem::path data_dir,
                                                  Result<std::filesystem::path> resources,
                                                  std::string session_id);

}  // namespace booth
