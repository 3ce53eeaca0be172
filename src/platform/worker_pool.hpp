#pragma once
// A few threads that share out the parts of one piece of work (bands of a page, strips of an
// image) and are kept for the whole job, so that no page starts threads of its own.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class WorkerPool {
  public:
    // `threads` helpers beside the calling thread; fewer when the system has none to give.
    explicit WorkerPool(std::size_t threads = default_threads());
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // Calls part(0) … part(parts - 1), spread over the helpers and the calling thread, and returns
    // when every call has returned. `part` must not throw. One call at a time.
    void run(std::size_t parts, const std::function<void(std::size_t)>& part);

    // How many calls of `run` can work at once.
    std::size_t width() const { return helpers_.size() + 1; }

    // One helper a core but the caller's, at most seven.
    static std::size_t default_threads();

  private:
    void serve();
    void take_parts(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable work_done_;
    const std::function<void(std::size_t)>* part_ = nullptr;
    std::size_t parts_ = 0;
    std::size_t next_ = 0;
    std::size_t running_ = 0;
    std::size_t generation_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace platform
