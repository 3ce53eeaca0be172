#pragma once
// The run time every subsystem shares: a few worker threads serving one io_context for commands
// and asynchronous tasks, and a separate blocking pool for work that waits on the system (print
// engine, printer enumeration, dialogs, credential store, downloads, large hashes), so that such
// work never occupies a worker. Its clock (platform/async_clock.hpp) is the time every timer of
// the tasks waits on.
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/result.hpp"

namespace platform {

template <class T>
using Task = boost::asio::awaitable<T>;

class AsyncClock;

class AsyncRuntime {
  public:
    using Executor = boost::asio::io_context::executor_type;
    using BlockingExecutor = boost::asio::thread_pool::executor_type;

    AsyncRuntime(std::size_t worker_threads = 4, std::size_t blocking_threads = 8);
    AsyncRuntime(std::unique_ptr<AsyncClock> clock, std::size_t worker_threads = 4,
                 std::size_t blocking_threads = 8);
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;
    ~AsyncRuntime();

    Executor executor() { return io_.get_executor(); }
    BlockingExecutor blocking_executor() { return blocking_.get_executor(); }
    AsyncClock& clock() { return *clock_; }

    // Starts a task on the workers and returns at once. Tasks answer failures as values; an
    // exception escaping one is a defect and ends the process.
    void spawn(Task<void> task);

    // Stops the workers and the blocking pool and waits for their threads; work that has not
    // started is dropped. Also done by the destructor.
    void stop();

  private:
    boost::asio::io_context io_;
    std::optional<boost::asio::executor_work_guard<Executor>> keep_running_;
    std::vector<std::thread> workers_;
    boost::asio::thread_pool blocking_;
    bool stopped_ = false;
    // Last, so that waits it still holds end while the io_context exists.
    std::unique_ptr<AsyncClock> clock_;
};

// How the run time describes a task or blocking job that failed by throwing instead of answering.
std::string task_failure_text(std::exception_ptr failure);

namespace detail {

template <class T>
struct BlockingResult {
    using type = Result<T>;
};
template <class T>
struct BlockingResult<Result<T>> {
    using type = Result<T>;
};

template <class F>
using BlockingResultOf = typename BlockingResult<std::invoke_result_t<F&>>::type;

// Asio hands a spawned coroutine's value back through a default-constructed slot, which a Result
// does not have; the optional is that slot.
template <class F>
Task<std::optional<BlockingResultOf<F>>> call_on_pool(F job) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        job();
        co_return Status{};
    } else {
        co_return BlockingResultOf<F>(job());
    }
}

}  // namespace detail

// Runs job on the blocking pool and resumes the calling coroutine on its own executor. Answers the
// job's value (a job that answers a Result is passed through unchanged), or task_failure_text
// when the job throws.
//
// g++ 12 destroys an aggregate temporary (a lambda with captures, a struct built with braces)
// twice when it is created inside a co_await expression. Name the job first:
//     auto job = [path] { return read(path); };
//     auto answer = co_await run_blocking(runtime, std::move(job));
template <class F>
Task<detail::BlockingResultOf<F>> run_blocking(AsyncRuntime& runtime, F job) {
    try {
        auto answer = co_await boost::asio::co_spawn(runtime.blocking_executor(),
                                                     detail::call_on_pool(std::move(job)),
                                                     boost::asio::use_awaitable);
        co_return std::move(*answer);
    } catch (...) {
        co_return fail(task_failure_text(std::current_exception()));
    }
}

}  // namespace platform

// TRY for coroutines, as a statement: awaits the named task `task` into the new Result `name` and
// passes a failure up unchanged, so that `name` holds a value after it. g++ 12 cannot take
// co_await inside the statement expression of TRY. `name` is a declarator, which takes no
// parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define CO_TRY(name, task)                \
    auto name = co_await std::move(task); \
    if (!name)                            \
        co_return ::Error {               \
            std::move(name).error()       \
        }
// NOLINTEND(bugprone-macro-parentheses)
