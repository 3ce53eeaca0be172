#pragma once
// The Assistant's shared state: one lock around the optional running receiver. No record means
// stopped. Start-up creates it empty; releasing it stops a started receiver.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/app_handle.hpp"
#include "json/tree.hpp"
#include "platform/result.hpp"

namespace assistant {

inline constexpr std::string_view poisoned_text = "poisoned lock: another task failed inside";

// One started receiver.
struct Running {
    std::vector<std::string> allowed_preset_ids;
    std::string run_id;
    json::Tree pairing;
    std::shared_ptr<std::atomic<bool>> stop;
    std::uint16_t port = 0;
    bool lan = false;
    bool accept_margin_clipping = false;
};

struct StartRequest {
    std::uint16_t port = 0;
    bool allow_lan = false;
    std::vector<std::string> preset_ids;
    std::optional<bool> accept_margin_clipping;
};

class AssistantRuntime {
  public:
    AssistantRuntime() = default;
    AssistantRuntime(const AssistantRuntime&) = delete;
    AssistantRuntime& operator=(const AssistantRuntime&) = delete;
    // Stops a started receiver as assistant_stop does; with a poisoned lock nothing is done.
    ~AssistantRuntime();

    // Refuses while a started receiver allows the preset.
    Status ensure_preset_editable(std::string_view preset_id) const;

  private:
    friend Result<json::Tree> assistant_status(const AssistantRuntime& runtime);
    friend Result<json::Tree> assistant_start(const AppHandle& app, AssistantRuntime& runtime,
                                              const StartRequest& request);
    friend Status assistant_stop(AssistantRuntime& runtime);
    friend Result<std::optional<std::string>> running_run_id(const AssistantRuntime& runtime);

    mutable std::mutex mutex_;
    bool poisoned_ = false;  // guarded by mutex_
    std::optional<Running> running_;
};

// The status object of the started receiver, or {"running": false}.
Result<json::Tree> assistant_status(const AssistantRuntime& runtime);
// The argument test that a start makes first, before it takes any lock.
Status validate_start_request(const StartRequest& request);
Result<json::Tree> assistant_start(const AppHandle& app, AssistantRuntime& runtime,
                                   const StartRequest& request);
// Succeeds also when none is started; never waits for a request or a print in progress.
Status assistant_stop(AssistantRuntime& runtime);

// At exit: stops the receiver and gives its threads up to `limit` to end, so that the run's
// connections and TLS state are released before the process ends; the stop ends every connection
// still being read. A thread handling a request or printing is left to the end of the process.
void stop_at_exit(AssistantRuntime& runtime, std::chrono::milliseconds limit);
// The run identifier while a receiver is started.
Result<std::optional<std::string>> running_run_id(const AssistantRuntime& runtime);

json::Tree status(const Running& running);

}  // namespace assistant
