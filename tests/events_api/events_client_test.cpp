// The events client in this process against the fake service: the throttle between requests of
// the process, decoding, and detail's id rules.
#include "events_api/events_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

#include "platform/async_clock.hpp"
#include "support/account_rig.hpp"

namespace {

using testing_support::AccountRig;

// The id 7 comes back as account_id in the decoded answer, and the detail test passes the same 7
// as its account, so these change together.
constexpr const char* kProfile = R"({"id":7,"name":"Ada","email":"a@e.test"})";

std::string tokens() {
    return R"({"access_token":"at-1","refresh_token":"rt-1","token_type":"bearer","expires_in":3600})";
}

// Starts the task on the runtime's executor and blocks the calling thread until it ends, so it
// must not be called from a thread that the runtime needs to make progress. An exception thrown in
// the task comes out of get() here.
template <class T>
T run(platform::AsyncRuntime& runtime, platform::Task<T> task) {
    // Asio hands over a default-constructed result along with the exception when a coroutine
    // throws, so the spawned type must be default-constructible. The optional provides that for
    // any T. The task goes in as a parameter, which keeps it in the coroutine's own frame.
    auto wrapped = [](platform::Task<T> inner) -> platform::Task<std::optional<T>> {
        co_return co_await std::move(inner);
    };
    // get() either throws or returns what the wrapper co_returned, so the optional is filled
    // whenever it is dereferenced.
    return *boost::asio::co_spawn(runtime.executor(), wrapped(std::move(task)),
                                  boost::asio::use_future)
                .get();
}

// One rig is shared by the suite, while each test gets its own runtime and account. SetUp brings
// the shared state, meaning the throttle, the fake service and the stored secret, back to a known
// start.
class EventsClient : public ::testing::Test {
  protected:
    // libsecret keeps its first connection for the process: one rig serves the whole suite.
    static void SetUpTestSuite() {
        shared_rig = new AccountRig();
        for (const auto& [name, value] : shared_rig->environment())
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete shared_rig;
        shared_rig = nullptr;
    }

    void SetUp() override {
        // The throttle is the process's; what an earlier test left there ran on another clock.
        events_api::throttle().next_start = {};
        rig.server().reset();
        // The account starts with a refresh token and no access token. The token reply queued
        // below hands out at-1 together with a different refresh token, rt-1.
        rig.store_secret(R"({"client_id":")" + AccountRig::client_id() +
                         R"(","refresh_token":"rt-stored"})");
        std::filesystem::create_directories(rig.data());
        account = std::make_shared<auth::Runtime>(
            "com.corvanta.assist", rig.data(),
            auth::CloudSettings{rig.server().host(), rig.server().host(), AccountRig::client_id(),
                                rig.server().ca_file()});
        // Queued after the reset above, so that each test starts with a token and a profile ready
        // and adds only the replies for the calls it makes itself.
        rig.server().reply("/api/oauth/token", 200, tokens());
        rig.server().reply("/api/v1/me", 200, kProfile);
    }

    using EventsPage = events_api::Answer<events_api::Page<events_api::ApiEvent>>;

    Result<EventsPage> events_page(std::uint32_t page) { return events_page(runtime, page); }
    // Takes the runtime as an argument so that a test can bring one with a clock it moves by hand.
    // run() strips the optional it added itself; the * strips the one that events_page_task put
    // there.
    Result<EventsPage> events_page(platform::AsyncRuntime& on, std::uint32_t page) {
        return *run(on, events_page_task(on, page));
    }
    // The result is already an optional, so a test can also give this task straight to co_spawn
    // and keep the future. The runtime is held by reference and must outlive the task.
    platform::Task<std::optional<Result<EventsPage>>> events_page_task(platform::AsyncRuntime& on,
                                                                       std::uint32_t page) {
        co_return co_await events_api::request<events_api::Page<events_api::ApiEvent>>(
            on, account, events_api::events_path(page), std::nullopt, false);
    }

    // The fake service's log times: seconds of the monotonic clock.
    static double seconds_now() {
        // Comparable with the start and end values in the service's log, because the steady clock
        // counts from the same origin for every process on the machine.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Seconds between the end of one events request and the start of the next, in the fake's log.
    std::vector<double> gaps() {
        // Three logged requests give two gaps; none or one give an empty list. Starting at index 1
        // avoids computing size() - 1, which would wrap around on an empty log.
        const auto requests = rig.server().requests_to("/api/v1/events");
        std::vector<double> out;
        for (std::size_t i = 1; i < requests.size(); ++i)
            out.push_back(requests[i]["start"].get<double>() -
                          requests[i - 1]["end"].get<double>());
        return out;
    }

    static AccountRig* shared_rig;
    // Bound when gtest constructs the fixture, which happens after SetUpTestSuite has filled the
    // pointer.
    AccountRig& rig = *shared_rig;
    // Declared before the account so that it is destroyed after it.
    platform::AsyncRuntime runtime;
    std::shared_ptr<auth::Runtime> account;
};

AccountRig* EventsClient::shared_rig = nullptr;

const std::string kPage1 = R"({"page":1,"totalPages":2,"data":[{"uuid":"e1","name":"One"}]})";

// Two requests overlap and a third follows their end. The replies are used up in the order they
// are queued, a page, an undecodable body and a 500, so the test does not depend on which of the
// first two wins.
TEST_F(EventsClient, RequestsTogetherStartAtLeastASpacingApartAndAreDecoded) {
    rig.server().reply("/api/v1/events", 200, kPage1);
    rig.server().reply("/api/v1/events", 200, "not json");
    rig.server().reply("/api/v1/events", 500, "");
    auto first = boost::asio::co_spawn(
        runtime.executor(),
        [this]() -> platform::Task<std::optional<Result<EventsPage>>> {
            co_return co_await events_api::request<events_api::Page<events_api::ApiEvent>>(
                runtime, account, events_api::events_path(1), std::nullopt, false);
        },
        boost::asio::use_future);
    // Blocks until the second request is answered, while the first is already running on the same
    // runtime.
    auto second = events_page(2);
    auto first_answer = *first.get();
    // The message is built only when the assertion fails, and then both answers hold an error to
    // print.
    ASSERT_TRUE(first_answer || second) << first_answer.error() << " / " << second.error();
    // Whichever went first got the page; the other the undecodable body.
    const Result<EventsPage>& decoded = first_answer ? first_answer : second;
    EXPECT_EQ(decoded->account_id, 7u);
    ASSERT_EQ(decoded->value.data.size(), 1u);
    EXPECT_EQ(decoded->value.data[0].uuid, "e1");
    const Result<EventsPage>& refused = first_answer ? second : first_answer;
    EXPECT_EQ(refused.error(), "CORVANTA returned an unexpected event format.");
    // A failed call still spaces the next.
    EXPECT_EQ(events_page(3).error(), "CORVANTA event request failed (HTTP 500).");
    for (const double gap : gaps())
        EXPECT_GE(gap, 1.1);
    // The loop above would pass on an empty list. Two gaps prove that all three requests reached
    // the service, the undecodable and the failed one included.
    EXPECT_EQ(gaps().size(), 2u);
}

TEST_F(EventsClient, DetailRefusesBadIdsWithoutARequest) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"0", "Invalid sheet ID."},
        {"-5", "Invalid sheet ID."},
        {"12a", "Invalid sheet ID."},
    };
    for (const auto& [print, text] : cases) {
        auto answer = run(runtime, events_api::detail(runtime, account, 7, "event-1", print));
        EXPECT_EQ(answer.error(), text) << print;
    }
    // The print id is valid here, so the refusal can only come from the event id.
    auto bad_event = run(runtime, events_api::detail(runtime, account, 7, "../x", "1"));
    EXPECT_EQ(bad_event.error(), "Invalid preset identifier.");
    // Looks at the whole log and not just the events paths: a bad id must not even cause a token
    // or profile request.
    EXPECT_TRUE(rig.server().log().empty());

    // The id goes into the path as it was written, with its plus sign, and is not normalised to
    // 12. The reply carries id 99 and is still accepted, so the answered id is not compared with
    // the one asked for.
    rig.server().reply("/api/v1/events/event-1/prints/+12", 200,
                       R"({"id":99,"name":"s","amount":1,"createdAt":"c"})");
    auto sheet = run(runtime, events_api::detail(runtime, account, 7, "event-1", "+12"));
    ASSERT_TRUE(sheet) << sheet.error();
    EXPECT_EQ(sheet->value.id, 99u);
}

TEST_F(EventsClient, ARateLimitHoldsEveryFollowingRequestFor65Seconds) {
    auto owned = std::make_unique<platform::ManualClock>();
    // Taken before the move below. The runtime then owns the clock, so the reference is good for
    // as long as paused lives.
    platform::ManualClock& clock = *owned;
    platform::AsyncRuntime paused(std::move(owned));
    rig.server().reply("/api/v1/events", 429, "");
    rig.server().reply("/api/v1/events", 200, kPage1);
    EXPECT_EQ(events_page(paused, 1).error(),
              "CORVANTA rate limit reached. Watching will retry after a pause.");
    // Spawned and not awaited through run(), which would block the very thread that has to advance
    // the clock.
    auto next = boost::asio::co_spawn(paused.executor(), events_page_task(paused, 1),
                                      boost::asio::use_future);
    // One second short of the pause. The two seconds of real waiting that follow give a request
    // that starts too early the time to show itself.
    clock.advance(std::chrono::seconds(64));
    EXPECT_EQ(next.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
    EXPECT_EQ(rig.server().requests_to("/api/v1/events").size(), 1u);
    // Read before the last second is released, so a second request that starts earlier in the log
    // did not wait for the whole pause.
    const double paused_until = seconds_now();
    clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(next.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(*next.get());
    const auto requests = rig.server().requests_to("/api/v1/events");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1]["start"].get<double>(), paused_until);
}

}  // namespace
