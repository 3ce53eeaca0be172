#pragma once
// The typed side of the events API: every request of the process spaced by one throttle, sent
// through the account's gateway and decoded into its record.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "auth/runtime.hpp"
#include "events_api/records.hpp"
#include "json/record.hpp"
#include "platform/async_lock.hpp"
#include "platform/async_runtime.hpp"

namespace events_api {

inline constexpr auto spacing_after_request = std::chrono::milliseconds(1100);
inline constexpr auto pause_after_rate_limit = std::chrono::seconds(65);

// One per process: the earliest moment the next request may start, on the run time's clock, and
// the lock that holds it across a whole request.
struct Throttle {
    platform::AsyncLock lock;
    std::chrono::steady_clock::time_point next_start{};
};

Throttle& throttle();

template <class T>
struct Answer {
    std::uint64_t account_id = 0;
    T value;
};

// The gateway's answer once the throttle lets it go; the throttle's next instant set from how it
// ended.
platform::Task<Result<auth::EventsAnswer>> throttled_request(
    platform::AsyncRuntime& runtime, std::shared_ptr<auth::Runtime> account, std::string path,
    std::optional<std::uint64_t> expected_account, bool acknowledge);

template <class T>
platform::Task<Result<Answer<T>>> request(platform::AsyncRuntime& runtime,
                                          std::shared_ptr<auth::Runtime> account, std::string path,
                                          std::optional<std::uint64_t> expected_account,
                                          bool acknowledge) {
    auto sending = throttled_request(runtime, std::move(account), std::move(path), expected_account,
                                     acknowledge);
    Result<auth::EventsAnswer> answer = co_await std::move(sending);
    if (!answer)
        co_return fail(std::move(answer).error());
    auto decoded = json::from_text<T>(answer->body);
    if (!decoded)
        co_return fail("CORVANTA returned an unexpected event format.");
    co_return Answer<T>{answer->account_id, std::move(decoded).take()};
}

// The paths of the service's operations.
std::string account_probe_path();
std::string events_path(std::uint32_t page);
std::string sheets_path(const std::string& event_id, std::uint32_t page);
std::string catalog_path(const std::string& event_id, std::uint32_t page);
std::string print_path(const std::string& event_id, std::uint64_t print_id);

// One print, with both ids checked before anything is sent.
platform::Task<Result<Answer<ApiSheet>>> detail(platform::AsyncRuntime& runtime,
                                                std::shared_ptr<auth::Runtime> account,
                                                std::uint64_t account_id, std::string event_id,
                                                std::string print_id_text);

}  // namespace events_api
