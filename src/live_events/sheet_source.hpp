#pragma once
// Where every sheet file that live events prints or previews comes from: the account's catalog
// cache, else a verified spool copy that printing left, else a checked download, which is then
// kept in the cache. One call at a time in the whole process, so a sheet is downloaded once.
#include <filesystem>
#include <string>

#include "live_events/connection.hpp"
#include "live_events/sheet_cache.hpp"
#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"

namespace live_events {

// Held by every call of catalog_source from start to end. Taken after the back-end lock and
// before the events throttle and the account's session; nothing under it waits for the back-end
// lock.
extern platform::AsyncLock SOURCE_CACHE;

// The sheet as cached or as the service describes it now, and the path of its verified copy.
platform::Task<Result<LocalSheet>> catalog_source(platform::AsyncRuntime& runtime,
                                                  std::filesystem::path data_dir,
                                                  Connection connection, std::string event_id,
                                                  std::string sheet_id);

}  // namespace live_events
