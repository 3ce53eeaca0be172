#pragma once
// A test host's hot-folder runs: the dialog answer that saves a preset's settings, and reading
// the state until it reaches what a test waits for.
#include <chrono>
#include <thread>

#include "support/manual_session.hpp"

namespace automation_test {

// The scripted answer of a print-settings dialog that saves the photo device's 6 × 8 in paper.
inline constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";

// Polls the state until `done` holds or 60 s passed; the last state read.
template <class Done>
manual::Json wait_for(manual::Session& session, Done done) {
    manual::Json state;
    for (int tries = 0; tries < 600; ++tries) {
        state = session.ok("get_automation_state", manual::Json::object());
        if (done(state))
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return state;
}

}  // namespace automation_test
