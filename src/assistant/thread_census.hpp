#pragma once
// The receiver threads still running in this process, so that the exit hook can give an idle
// run's threads the moment they need to end before the process does; stop itself never waits.
#include <chrono>

namespace assistant {

// Counts the calling thread for as long as it lives.
class CountedThread {
  public:
    CountedThread();
    ~CountedThread();
    CountedThread(const CountedThread&) = delete;
    CountedThread& operator=(const CountedThread&) = delete;
};

// Waits until no counted thread runs, or `limit` has passed; true when none runs.
bool wait_for_threads(std::chrono::milliseconds limit);

}  // namespace assistant
