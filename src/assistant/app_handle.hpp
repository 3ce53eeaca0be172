#pragma once
// What a started receiver needs of the application: the data folder, the back-end lock, the run
// time its asynchronous handlers run on, and the version it reports.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"

namespace assistant {

// One received job for the shared print path: one copy, no calibration.
struct PrintOrder {
    std::filesystem::path artwork;
    std::string preset_id;
    bool accept_margin_clipping = false;
    std::optional<std::string> expected_signature;
};
// The id of the history's job once the print queue accepted it, else the print path's text.
using PrintPath = std::function<platform::Task<Result<std::string>>(PrintOrder order)>;

struct AppHandle {
    std::filesystem::path data_dir;
    std::shared_ptr<platform::AsyncLock> backend_lock;
    std::shared_ptr<platform::AsyncRuntime> runtime;
    std::string version;
    PrintPath print;
};

// An HTTP status code and its JSON body.
struct Answer {
    std::uint16_t status = 0;
    nlohmann::json body;
};

}  // namespace assistant
