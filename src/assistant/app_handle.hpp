#pragma once
// What a started receiver needs of the application: the data folder, the back-end lock, the run
// time its asynchronous handlers run on, and the version it reports.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"

namespace assistant {

struct AppHandle {
    std::filesystem::path data_dir;
    std::shared_ptr<platform::AsyncLock> backend_lock;
    std::shared_ptr<platform::AsyncRuntime> runtime;
    std::string version;
};

// An HTTP status code and its JSON body.
struct Answer {
    std::uint16_t status = 0;
    nlohmann::json body;
};

}  // namespace assistant
