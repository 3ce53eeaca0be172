// live_events_list through the test host when the service answers badly: each status, no answer,
// the 4 MiB cap at its edge, and the pause that a 429 puts on every command's events request.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/signed_in_host.hpp"

namespace {

using testing_support::ScriptedReply;

constexpr std::size_t events_body_cap = 4'194'304;

// A valid page of one event, padded with spaces to exactly `size` bytes.
std::string page_of_size(std::size_t size) {
    std::string page = R"({"page":1,"totalPages":1,"data":[{"uuid":"e-1","name":"One"}]})";
    page.insert(page.size() - 1, size - page.size(), ' ');
    return page;
}

class EventListStatuses : public testing_support::SignedInHost {
  protected:
    // The fake service's log times: seconds of the monotonic clock.
    static double seconds_now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::vector<nlohmann::json> events_requests() {
        std::vector<nlohmann::json> found;
        for (const auto& entry : rig.server().log()) {
            if (entry["path"].get<std::string>().starts_with("/api/v1/events"))
                found.push_back(entry);
        }
        return found;
    }
};

TEST_F(EventListStatuses, EachAnswerGetsItsTextAndNothingIsRetried) {
    const nlohmann::json one_event =
        nlohmann::json::parse(R"([{"id":"e-1","name":"One","date":null}])");
    const std::vector<std::pair<ScriptedReply, nlohmann::json>> cases{
        {ScriptedReply(403), {{"error", "This account cannot access these CORVANTA events."}}},
        {ScriptedReply(404), {{"error", "Event or sheet is unavailable to this account."}}},
        {ScriptedReply(500), {{"error", "CORVANTA event request failed (HTTP 500)."}}},
        {ScriptedReply(302, "", {{"Location", "/api/v1/elsewhere"}}),
         {{"error", "CORVANTA event request failed (HTTP 302)."}}},
        {ScriptedReply(200, "", {}, 0, true),
         {{"error", "CORVANTA is unreachable. Reconnect to continue."}}},
        {ScriptedReply(200, page_of_size(events_body_cap)), {{"ok", one_event}}},
        {ScriptedReply(200, page_of_size(events_body_cap + 1)),
         {{"error", "CORVANTA event response is too large."}}},
    };
    for (const auto& [reply, answer] : cases) {
        rig.server().clear_log();
        rig.server().reply("/api/v1/events", reply);
        EXPECT_EQ(host->call("live_events_list"), answer) << reply.status;
        EXPECT_EQ(events_requests().size(), 1u) << reply.status;
        for (const auto& entry : rig.server().log())
            EXPECT_NE(entry["path"], "/api/v1/elsewhere");
    }
}

TEST_F(EventListStatuses, After429NoCommandReachesTheServiceFor65Seconds) {
    host.reset();
    host = testing_support::start_signed_in_host(rig, {"--manual-clock"});
    rig.server().reply("/api/v1/events", 429, "");
    EXPECT_EQ(host->call("live_events_list"),
              (nlohmann::json{
                  {"error", "CORVANTA rate limit reached. Watching will retry after a pause."}}));
    rig.server().reply("/api/v1/events", 200, R"({"page":1,"totalPages":0,"data":[]})");
    rig.server().reply("/api/v1/events/ev-1/prints", 200, R"({"page":1,"totalPages":0,"data":[]})");
    // It waits on the host's clock: over POST /ipc, while standard input moves the clock on.
    auto catalog = host->call_over_http("live_events_catalog", {{"eventId", "ev-1"}});
    host->advance_clock(std::chrono::seconds(64));
    EXPECT_EQ(catalog.wait_for(std::chrono::seconds(2)), std::future_status::timeout);
    EXPECT_EQ(events_requests().size(), 1u);

    const double paused_until = seconds_now();
    host->advance_clock(std::chrono::seconds(1));
    // The catalog's own requests are spaced apart on the same clock.
    for (int step = 0;
         step < 60 && catalog.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
         ++step)
        host->advance_clock(std::chrono::milliseconds(1100));
    ASSERT_EQ(catalog.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(catalog.get().contains("ok"));
    const auto requests = events_requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_GE(requests[1]["start"].get<double>(), paused_until);
}

}  // namespace
