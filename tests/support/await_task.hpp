#pragma once
// Runs a task of the run time from a test thread and waits for its value.
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/async_runtime.hpp"

namespace testing_support {

// Asio hands a spawned task's value back through a default-constructed slot.
template <class T>
platform::Task<std::optional<T>> optional_of(platform::Task<T> task) {
    co_return co_await std::move(task);
}

// Starts the task on the run time's workers; the answer is there once the future is ready.
template <class T>
std::future<std::optional<T>> start_task(platform::AsyncRuntime& runtime, platform::Task<T> task) {
    auto wrapped = optional_of(std::move(task));
    return boost::asio::co_spawn(runtime.executor(), std::move(wrapped), boost::asio::use_future);
}

template <class T>
T finished(std::future<std::optional<T>>& future) {
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        throw std::runtime_error("the task did not finish");
    return std::move(*future.get());
}

template <class T>
T await_task(platform::AsyncRuntime& runtime, platform::Task<T> task) {
    auto future = start_task(runtime, std::move(task));
    return finished(future);
}

}  // namespace testing_support
