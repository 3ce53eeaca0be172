/*
 * A process-wide atomic flag behind two functions, so one thread may set it while others poll it
 * without a lock.
 */
#include "platform/curl_exit.hpp"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool> exit_begun{false};

}  // namespace

void end_transfers_for_exit() {
    exit_begun = true;
}

bool transfers_end_for_exit() {
    return exit_begun.load();
}

}  // namespace platform
