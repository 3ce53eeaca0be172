// A live-events connection against the fake service: the probe, the pages of pending sheets and
// the acknowledgement.
#include "live_events/connection.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <cstdlib>

#include "support/account_rig.hpp"

namespace {

using testing_support::AccountRig;

// Runs a task on the runtime and blocks the calling thread until it is done, so a test can use
// coroutines as plain calls. An exception thrown in the task comes out of get().
template <class T>
T run(platform::AsyncRuntime& runtime, platform::Task<T> task) {
    // co_spawn needs a default value of the result type to complete after an exception; the
    // optional supplies one, so T need not be default constructible. The task is a by-value
    // parameter and therefore lives in the coroutine's own frame.
    auto wrapped = [](platform::Task<T> inner) -> platform::Task<std::optional<T>> {
        co_return co_await std::move(inner);
    };
    return *boost::asio::co_spawn(runtime.executor(), wrapped(std::move(task)),
                                  boost::asio::use_future)
                .get();
}

// With ready false the fileUrl is left out altogether, and isPrinted is written only when true.
// The amount is fixed at 1, so copy counts play no part in these tests.
std::string print(int id, const std::string& type, bool ready = true, bool printed = false) {
    return R"({"id":)" + std::to_string(id) +
           R"(,"name":"p","amount":1,"createdAt":"c","contentType":")" + type + "\"" +
           (ready ? R"(,"fileUrl":"https://files.example/x")" : "") +
           (printed ? R"(,"isPrinted":true)" : "") + "}";
}

// Number and total are not checked here, which lets a test send a page that contradicts the
// request, such as page 0 of 0.
std::string page(int number, int total, const std::vector<std::string>& prints) {
    std::string data;
    for (const std::string& entry : prints)
        data += (data.empty() ? "" : ",") + entry;
    return R"({"page":)" + std::to_string(number) + R"(,"totalPages":)" + std::to_string(total) +
           R"(,"data":[)" + data + "]}";
}

class LiveEventsConnection : public ::testing::Test {
  protected:
    // libsecret keeps its first connection for the process: one rig serves the whole suite.
    static void SetUpTestSuite() {
        shared_rig = new AccountRig();
        // The connection runs inside the test process, so the rig's environment has to be set
        // here, before the first test opens anything.
        for (const auto& [name, value] : shared_rig->environment())
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete shared_rig;
        shared_rig = nullptr;
    }

    // Opens a connection for every test. The shared server is reset first, then the stored token
    // and the three replies are put in place in advance, because open asks for a token, the
    // account and one page of events.
    void SetUp() override {
        rig.server().reset();
        rig.store_secret(R"({"client_id":")" + AccountRig::client_id() +
                         R"(","refresh_token":"rt-stored"})");
        std::filesystem::create_directories(rig.data());
        account = std::make_shared<auth::Runtime>(
            "com.corvanta.assist", rig.data(),
            auth::CloudSettings{rig.server().host(), rig.server().host(), AccountRig::client_id(),
                                rig.server().ca_file()});
        rig.server().reply(
            "/api/oauth/token", 200,
            R"({"access_token":"at","refresh_token":"rt-1","token_type":"bearer","expires_in":3600})");
        rig.server().reply("/api/v1/me", 200, R"({"id":7,"name":"Ada","email":"a@e.test"})");
        // An empty event list is enough for the probe to succeed, even though the reply claims
        // four pages.
        rig.server().reply("/api/v1/events", 200, page(1, 4, {}));
        auto opened = run(
            runtime, live_events::Connection::open(runtime, account, events_api::Source::Corvanta));
        // Ends the setup on a failed open, before the result is taken.
        ASSERT_TRUE(opened) << opened.error();
        connection = std::move(opened).take();
        // Drops the requests made by open, so a test sees only its own and can check for an empty
        // log.
        rig.server().clear_log();
    }

    // Returns the query strings sent to one path in order of arrival, which shows both the paging
    // and its sequence.
    std::vector<std::string> queries(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& entry : rig.server().requests_to(path))
            out.push_back(entry["query"].get<std::string>());
        return out;
    }

    static AccountRig* shared_rig;
    // Bound anew for each test object; this works because SetUpTestSuite has set the pointer
    // before the first one is built.
    AccountRig& rig = *shared_rig;
    // Declared ahead of account and connection, so it is destroyed after them.
    platform::AsyncRuntime runtime;
    std::shared_ptr<auth::Runtime> account;
    live_events::Connection connection;
};

AccountRig* LiveEventsConnection::shared_rig = nullptr;

TEST_F(LiveEventsConnection, TheProbeBindsTheAnsweringAccountAndTheEmulatorIsRefused) {
    // The 7 is the id in the reply of /api/v1/me.
    EXPECT_EQ(connection.account, 7u);
    auto emulator =
        run(runtime, live_events::Connection::open(runtime, account, events_api::Source::Emulator));
    EXPECT_EQ(emulator.error(), "Development event sources are unavailable in public Print.");
    // The emulator source is refused before any request goes out.
    EXPECT_TRUE(rig.server().log().empty());
}

// Print 1 has no file yet and print 5 is already printed, so both are left out. The rest keep the
// order of the service, 3, 2, 9, and are not sorted by id.
TEST_F(LiveEventsConnection, SheetsWalkEveryPageInOrderAndLeaveOutUnreadyAndPrintedOnes) {
    const std::string path = "/api/v1/events/event-1/prints";
    rig.server().reply(path, 200,
                       page(1, 3, {print(3, "application/pdf"), print(1, "image/png", false)}));
    // A row marked printed in a page of unprinted ones: another station printed it meanwhile.
    rig.server().reply(path, 200,
                       page(2, 3, {print(5, "image/png", true, true), print(2, "image/png")}));
    rig.server().reply(path, 200, page(3, 3, {print(9, "application/pdf")}));
    auto sheets = run(runtime, connection.sheets(runtime, "event-1"));
    ASSERT_TRUE(sheets) << sheets.error();
    std::vector<std::string> ids;
    for (const auto& sheet : *sheets)
        ids.push_back(sheet.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"3", "2", "9"}));
    // The number of requests follows totalPages, not the number of prints found: a page that
    // yields one usable sheet does not end the walk.
    EXPECT_EQ(queries(path),
              (std::vector<std::string>{"isPrinted=false&sort=asc&page=1&limit=100",
                                        "isPrinted=false&sort=asc&page=2&limit=100",
                                        "isPrinted=false&sort=asc&page=3&limit=100"}));
}

TEST_F(LiveEventsConnection, SheetsRefuseBadIdsPagesAndTypes) {
    const std::string path = "/api/v1/events/event-1/prints";
    // 101 characters are refused for length alone, since the letter itself is valid; the second id
    // fails on its space.
    EXPECT_EQ(run(runtime, connection.sheets(runtime, std::string(101, 'e'))).error(),
              "Invalid preset identifier.");
    EXPECT_EQ(run(runtime, connection.sheets(runtime, "event 1")).error(),
              "Invalid preset identifier.");
    EXPECT_TRUE(rig.server().log().empty());
    // These three replies are used up by the three calls below, one each: page 0 is not the page
    // asked for, page 1 of 0 is a valid empty list, and the third holds a type that is refused.
    rig.server().reply(path, 200, page(0, 0, {}));
    rig.server().reply(path, 200, page(1, 0, {}));
    rig.server().reply(path, 200, page(1, 1, {print(4, "image/jpeg")}));
    EXPECT_EQ(run(runtime, connection.sheets(runtime, "event-1")).error(),
              "Unexpected CORVANTA pagination. Watching stopped safely.");
    // A total of zero pages is not a pagination error as long as the page number matches the
    // request.
    auto none = run(runtime, connection.sheets(runtime, "event-1"));
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(run(runtime, connection.sheets(runtime, "event-1")).error(),
              "Only ready PDF and PNG sheets are supported.");
}

TEST_F(LiveEventsConnection, AnAcknowledgementPatchesThePrintAsWritten) {
    // A sheet id must consist of digits: a letter, a sign and the empty string are each refused
    // before a request is made.
    for (const std::string bad : {"12a", "-12", ""}) {
        EXPECT_EQ(run(runtime, connection.acknowledge(runtime, "event-1", bad)).error(),
                  "Invalid sheet ID.")
            << bad;
    }
    EXPECT_TRUE(rig.server().log().empty());
    // The leading zeros stay in the path as the caller wrote them, and the reply's id 12 is still
    // accepted for 0012.
    rig.server().reply("/api/v1/events/event-1/prints/0012", 200, print(12, "image/png"));
    const Status acknowledged = run(runtime, connection.acknowledge(runtime, "event-1", "0012"));
    ASSERT_TRUE(acknowledged) << acknowledged.error();
    const auto patches = rig.server().requests_to("/api/v1/events/event-1/prints/0012");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0]["method"], "PATCH");
    // Compared as raw text, so the body must hold this one member and nothing else, not even a
    // space.
    EXPECT_EQ(patches[0]["body"], R"({"isPrinted":true})");
}

}  // namespace
