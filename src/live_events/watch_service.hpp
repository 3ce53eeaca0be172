#pragma once
// The watcher's view of the cloud service through the run's connection: its polls and
// acknowledgements, and sheet files through the one sheet source of the process.
#include <filesystem>
#include <memory>

#include "live_events/connection.hpp"
#include "live_events/watcher.hpp"

namespace live_events {

std::shared_ptr<WatchService> connection_service(std::shared_ptr<platform::AsyncRuntime> runtime,
                                                 std::filesystem::path data_dir,
                                                 Connection connection);

}  // namespace live_events
