#pragma once
// The live-events runtime as start-up creates it: not watching. Its stop flag is the one the exit
// handling and live_events_stop set.
#include <atomic>
#include <string_view>

#include "platform/result.hpp"

namespace live_events {

class Runtime {
  public:
    void request_stop() { stop_.store(true, std::memory_order_seq_cst); }
    bool stop_requested() const { return stop_.load(std::memory_order_seq_cst); }

    // Nothing can start watching in this build yet.
    bool running() const { return false; }
    Status ensure_preset_editable(std::string_view /*preset_id*/) const { return {}; }

  private:
    std::atomic<bool> stop_{false};
};

}  // namespace live_events
