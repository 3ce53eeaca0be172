/*
 * Runs the shared io_context on its worker threads, starts tasks there and shuts both thread
 * groups down. The workers start in the constructor's body, when every member they could reach
 * exists.
 */
#include "platform/async_runtime.hpp"

#include <algorithm>

#include "platform/async_clock.hpp"

namespace platform {

namespace asio = boost::asio;

AsyncRuntime::AsyncRuntime(std::size_t worker_threads, std::size_t blocking_threads)
    : AsyncRuntime(steady_async_clock(), worker_threads, blocking_threads) {}

AsyncRuntime::AsyncRuntime(std::unique_ptr<AsyncClock> clock, std::size_t worker_threads,
                           std::size_t blocking_threads)
    : keep_running_(asio::make_work_guard(io_)),
      blocking_(std::max<std::size_t>(1, blocking_threads)),
      clock_(std::move(clock)) {
    // A request for zero workers still gets one, or no task would run.
    const std::size_t count = std::max<std::size_t>(1, worker_threads);
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        workers_.emplace_back([this] { io_.run(); });
}

AsyncRuntime::~AsyncRuntime() {
    stop();
}

void AsyncRuntime::spawn(Task<void> task) {
    asio::co_spawn(io_, std::move(task), [](std::exception_ptr failure) {
        // Rethrown inside a worker's run(), the exception leaves the thread function and
        // terminates the process.
        if (failure)
            std::rethrow_exception(failure);
    });
}

void AsyncRuntime::stop() {
    // The destructor calls stop() again after an explicit one, and a thread cannot be joined
    // twice.
    if (std::exchange(stopped_, true))
        return;
    keep_running_.reset();
    io_.stop();
    // A worker must not call stop(), as it would join itself.
    for (std::thread& worker : workers_)
        worker.join();
    blocking_.stop();
    blocking_.join();
}

std::string task_failure_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return std::string("The background task failed: ") + error.what();
    } catch (...) {
        return "The background task failed.";
    }
}

}  // namespace platform
