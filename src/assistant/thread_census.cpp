/*
 * Keeps one process-wide count of living CountedThread objects under a mutex; the destructor that
 * brings it to zero wakes whoever waits in wait_for_threads.
 */
#include "assistant/thread_census.hpp"

#include <condition_variable>
#include <mutex>

namespace assistant {

namespace {

struct Census {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

// Never destroyed: a thread may still end while the process exits.
Census& census() {
    static Census* instance = new Census;
    return *instance;
}

}  // namespace

CountedThread::CountedThread() {
    const std::lock_guard held(census().mutex);
    ++census().running;
}

CountedThread::~CountedThread() {
    const std::lock_guard held(census().mutex);
    // Changed under the mutex, so a waiter cannot miss the zero between its test and its sleep.
    if (--census().running == 0)
        census().ended.notify_all();
}

bool wait_for_threads(std::chrono::milliseconds limit) {
    std::unique_lock held(census().mutex);
    return census().ended.wait_for(held, limit, [] { return census().running == 0; });
}

}  // namespace assistant
