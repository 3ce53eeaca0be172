/*
 * Sends event requests one at a time, with a pause between them, and builds the paths they ask
 * for. throttled_request takes the shared lock, waits until the next permitted start, runs the
 * blocking account call on the pool and sets the next start from the outcome. detail checks both
 * ids before it builds a path and asks for a single sheet.
 */
#include "events_api/events_client.hpp"

#include "platform/async_clock.hpp"
#include "state/ids.hpp"

namespace events_api {

namespace {

std::string decimal(std::uint64_t number) {
    return std::to_string(number);
}

// Wrapping the answer keeps two failures apart: the outer Result tells whether the job ran, the
// inner one what the request answered.
struct GatewayAnswer {
    Result<auth::EventsAnswer> answer;
};

}  // namespace

Throttle& throttle() {
    // A function-local static is created once, on first use, so all callers in the process share
    // one lock and one start time.
    static Throttle clock;
    return clock;
}

platform::Task<Result<auth::EventsAnswer>> throttled_request(
    platform::AsyncRuntime& runtime, std::shared_ptr<auth::Runtime> account, std::string path,
    std::optional<std::uint64_t> expected_account, bool acknowledge) {
    Throttle& clock = throttle();
    auto waiting = clock.lock.wait();
    // The guard lives until the coroutine ends, so the wait, the request and the update of
    // next_start happen as one turn.
    const platform::AsyncLock::Guard held = co_await std::move(waiting);
    // The wait is a timer, not a sleeping pool thread: a 65 s pause must not use up the pool.
    if (clock.next_start > runtime.clock().now()) {
        auto pausing = runtime.clock().wait_until(clock.next_start);
        co_await std::move(pausing);
    }
    auto job = [account = std::move(account), path = std::move(path), expected_account,
                acknowledge] {
        return GatewayAnswer{account->events_request(path, expected_account, acknowledge)};
    };
    auto sending = platform::run_blocking(runtime, std::move(job));
    Result<GatewayAnswer> sent = co_await std::move(sending);
    // Recognised by the words of the error message; rewording it would lose the long pause.
    const bool rate_limited =
        sent && !sent->answer && sent->answer.error().find("rate limit") != std::string::npos;
    // Counted from the end of the request and set before the failure check, so an interrupted
    // request also delays the next one.
    clock.next_start =
        runtime.clock().now() +
        (rate_limited
             ? std::chrono::duration_cast<std::chrono::milliseconds>(pause_after_rate_limit)
             : spacing_after_request);
    if (!sent)
        co_return fail("Event request interrupted.");
    co_return std::move(sent->answer);
}

std::string account_probe_path() {
    return "/api/v1/events?page=1&limit=1";
}

std::string events_path(std::uint32_t page) {
    return "/api/v1/events?page=" + decimal(page) + "&limit=100";
}

// Asks for unprinted sheets in ascending order, whereas catalog_path leaves out that filter and
// sorts descending. The event id is inserted without escaping.
std::string sheets_path(const std::string& event_id, std::uint32_t page) {
    return "/api/v1/events/" + event_id + "/prints?isPrinted=false&sort=asc&page=" + decimal(page) +
           "&limit=100";
}

std::string catalog_path(const std::string& event_id, std::uint32_t page) {
    return "/api/v1/events/" + event_id + "/prints?sort=desc&page=" + decimal(page) + "&limit=100";
}

std::string print_path(const std::string& event_id, std::uint64_t print_id) {
    return "/api/v1/events/" + event_id + "/prints/" + decimal(print_id);
}

platform::Task<Result<Answer<ApiSheet>>> detail(platform::AsyncRuntime& runtime,
                                                std::shared_ptr<auth::Runtime> account,
                                                std::uint64_t account_id, std::string event_id,
                                                std::string print_id_text) {
    // Both checks come before the request, so a malformed id fails at once without waiting for a
    // turn.
    if (Status valid = state::validate_id(event_id); !valid)
        co_return fail(std::move(valid).error());
    if (!print_id(print_id_text))
        co_return fail("Invalid sheet ID.");
    // The ids go into the path as they were given.
    std::string path = "/api/v1/events/" + event_id + "/prints/" + print_id_text;
    auto asking =
        request<ApiSheet>(runtime, std::move(account), std::move(path), account_id, false);
    co_return co_await std::move(asking);
}

}  // namespace events_api
