// live_events_list through the test host after a restart: the refresh, the profile, then every
// page of events, spaced by the events throttle.
#include <gtest/gtest.h>

#include "support/signed_in_host.hpp"

namespace {

// Runs the live_events_list command against a scripted service and checks both the answer and the
// requests that arrived. A test queues replies per path, calls the command through the signed-in
// host, then reads the server's log. Replies to one path are served in the order they were queued,
// so the page bodies must be queued in page order. The data argument is pasted raw between the
// array brackets and must be valid JSON elements.
std::string events_page(int page, int total, const std::string& data) {
    return R"({"page":)" + std::to_string(page) + R"(,"totalPages":)" + std::to_string(total) +
           R"(,"data":[)" + data + "]}";
}

class EventList : public testing_support::SignedInHost {};

TEST_F(EventList, EveryPageInOrderWithTheNewTokenAndTheSpacing) {
    rig.server().reply(
        "/api/v1/events", 200,
        events_page(1, 3, R"({"uuid":"e-1","name":"One","startDate":"2026-05-01"})"));
    rig.server().reply("/api/v1/events", 200, events_page(2, 3, R"({"uuid":"e-2","name":"Two"})"));
    rig.server().reply("/api/v1/events", 200,
                       events_page(3, 3, R"({"uuid":"e_3","name":"Three","startDate":null})"));
    const nlohmann::json answer = host->call("live_events_list");
    EXPECT_EQ(answer, nlohmann::json::parse(R"({"ok":[
        {"id":"e-1","name":"One","date":"2026-05-01"},
        {"id":"e-2","name":"Two","date":null},
        {"id":"e_3","name":"Three","date":null}]})"));

    const auto log = rig.server().log();
    std::vector<std::string> order;
    for (const auto& entry : log)
        order.push_back(entry["path"].get<std::string>() + "?" + entry["query"].get<std::string>());
    // The question mark is appended even when the query is empty, hence the bare one after the
    // token and profile paths.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "/api/oauth/token?", "/api/v1/me?", "/api/v1/events?page=1&limit=100",
                         "/api/v1/events?page=2&limit=100", "/api/v1/events?page=3&limit=100"}));
    // Entries 0 and 1 are the refresh and the profile, so entry 2 is the first page.
    EXPECT_NE(log[2]["headers"].dump().find("Bearer at-new"), std::string::npos);
    // The gap runs from the end of one page request to the start of the next; page 1 has no
    // earlier page to be measured against.
    for (std::size_t i = 3; i < log.size(); ++i)
        EXPECT_GE(log[i]["start"].get<double>() - log[i - 1]["end"].get<double>(), 1.1);
}

TEST_F(EventList, TheEmulatorBadIdsAndAnAccountSwitchBetweenPages) {
    EXPECT_EQ(
        host->call("live_events_list", {{"source", "emulator"}}),
        (nlohmann::json{{"error", "Development event sources are unavailable in public Print."}}));
    // The refusal comes before even the token refresh. This has to be checked first, because the
    // later calls fill the log.
    EXPECT_TRUE(rig.server().log().empty());

    // The space makes the id invalid, and one bad id fails the whole list instead of dropping that
    // event.
    rig.server().reply("/api/v1/events", 200, events_page(1, 1, R"({"uuid":"e 1","name":"x"})"));
    EXPECT_EQ(host->call("live_events_list"),
              (nlohmann::json{{"error", "Invalid preset identifier."}}));

    // A 401 on page 2: the refresh's profile is another account.
    rig.server().reply("/api/v1/events", 200, events_page(1, 2, R"({"uuid":"e1","name":"x"})"));
    rig.server().reply("/api/v1/events", 401, "");
    rig.server().reply(
        "/api/oauth/token", 200,
        R"({"access_token":"at-2","refresh_token":"rt-2","token_type":"bearer","expires_in":3600})");
    rig.server().reply("/api/v1/me", 200, R"({"id":8,"name":"Bob","email":"b@e.test"})");
    EXPECT_EQ(
        host->call("live_events_list"),
        (nlohmann::json{{"error", "Account changed. Stop watching and choose an event again."}}));
}

}  // namespace
