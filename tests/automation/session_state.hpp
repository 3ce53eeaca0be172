#pragma once
// Reading a test host's hot-folder state until it reaches what a test waits for.
#include <chrono>
#include <thread>

#include "manual_printing/support_manual_session.hpp"

namespace automation_test {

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
