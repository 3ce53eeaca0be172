/*
 * Spreads the parts of one call over sleeping helper threads and the caller, with one mutex
 * guarding the shared state. A call publishes its work and bumps a generation counter; woken
 * helpers and the caller then claim indexes one at a time, dropping the lock while a part runs.
 * The caller leaves only after the last part has returned, so the borrowed function outlives its
 * use.
 */
#include "platform/worker_pool.hpp"

#include <algorithm>
#include <system_error>

namespace platform {

std::size_t WorkerPool::default_threads() {
    // hardware_concurrency may answer 0, which counts as one core: 0 or 1 gives no helpers, 4
    // gives 3, 16 gives 7.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>(cores - 1, 7);
}

WorkerPool::WorkerPool(std::size_t threads) {
    helpers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            helpers_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // no thread to be had: the caller does more of the work itself
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& helper : helpers_)
        helper.join();
}

void WorkerPool::take_parts(std::unique_lock<std::mutex>& lock) {
    while (next_ < parts_) {
        const std::size_t index = next_++;
        ++running_;
        lock.unlock();
        (*part_)(index);
        lock.lock();
        if (--running_ == 0 && next_ == parts_)
            work_done_.notify_all();
    }
}

void WorkerPool::serve() {
    std::unique_lock lock(mutex_);
    std::size_t seen = generation_;
    for (;;) {
        work_ready_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_)
            return;
        seen = generation_;
        take_parts(lock);
    }
}

void WorkerPool::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    if (parts == 0)
        return;
    if (parts == 1 || helpers_.empty()) {
        for (std::size_t i = 0; i < parts; ++i)
            part(i);
        return;
    }
    std::unique_lock lock(mutex_);
    part_ = &part;
    parts_ = parts;
    next_ = 0;
    ++generation_;
    work_ready_.notify_all();
    take_parts(lock);
    work_done_.wait(lock, [&] { return running_ == 0 && next_ == parts_; });
    part_ = nullptr;
    // A helper that wakes late finds next_ equal to parts_ and waits again without touching the
    // null part_.
    parts_ = 0;
    next_ = 0;
}

}  // namespace platform
