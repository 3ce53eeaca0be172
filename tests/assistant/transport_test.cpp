// The transport as paired devices meet it: one connection a row, the answer's head byte for byte,
// the message left in assistant-last-error.txt, and the next request served after every kind of
// bad peer.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "assistant/support_receiver.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;
using receiver_test::Reply;
using receiver_test::request_text;

const std::string timed_out = "Resource temporarily unavailable (os error 11)";

class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        const Json started = receiver.start();
        ASSERT_TRUE(started.contains("ok")) << started.dump();
    }

    // The error answer as a device must read it, and the same message on the disk.
    void expect_error(const Reply& reply, int status, const std::string& reason,
                      const std::string& message) {
        const std::string body = Json{{"error", message}}.dump();
        EXPECT_EQ(reply.error, "");
        EXPECT_EQ(reply.head, receiver_test::head_for(status, reason, body.size()));
        EXPECT_EQ(reply.body, body);
        EXPECT_EQ(receiver.last_error(), message);
    }

    void expect_served() {
        const Reply health = receiver.get("/v1/health");
        EXPECT_EQ(health.head.substr(0, 17), "HTTP/1.1 200 OK\r\n") << health.error;
    }

    Receiver receiver;
};

TEST_F(Transport, RefusedRequestsAreAnsweredAndRecorded) {
    const std::string bearer = receiver.bearer();
    struct Case {
        std::string request;
        int status;
        std::string message;
    };
    const std::vector<Case> cases{
        {request_text("GET", "/nowhere", {}), 401, "Pairing code required"},
        {request_text("GET", "/v1/health", {{"Authorization", "bearer " + receiver.token()}}), 401,
         "Pairing code required"},
        {request_text("GET", "/v1/health", {{"Authorization", bearer}}).replace(21, 3, "1.0"), 400,
         "Use HTTP/1.1"},
        {request_text("POST", "/v1/jobs/a",
                      {{"Authorization", bearer}, {"Transfer-Encoding", "x"}}),
         400, "Chunked uploads are not supported"},
        {request_text("POST", "/v1/jobs/a", {{"Authorization", bearer}, {"Content-Length", "1e3"}}),
         400, "Invalid content length"},
        {request_text("GET", "/v1/health", {{"Authorization", bearer}, {"x-a", "1"}, {"X-A", "2"}}),
         400, "Duplicate headers"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.request);
        expect_error(receiver.send(row.request), row.status,
                     row.status == 401 ? "Unauthorized" : "Bad Request", row.message);
    }
}

// The answer comes before the body is read: it must still reach the device, which keeps sending.
TEST_F(Transport, AnAnswerBeforeTheBodyReachesAPeerStillSending) {
    const std::string head =
        request_text("POST", "/v1/jobs/big",
                     {{"Authorization", receiver.bearer()}, {"Content-Length", "26214401"}});
    const std::string sent = head + std::string(4 << 20, 'x');
    expect_error(receiver.send(sent), 400, "Bad Request", "Artwork exceeds 25 MB");
    const std::string unauthorized =
        request_text("POST", "/v1/jobs/big", {{"Content-Length", "4194304"}}) +
        std::string(4 << 20, 'x');
    expect_error(receiver.send(unauthorized), 401, "Unauthorized", "Pairing code required");
}

TEST_F(Transport, ABodyEndingEarly) {
    const std::string request =
        request_text("POST", "/v1/jobs/a",
                     {{"Authorization", receiver.bearer()}, {"Content-Length", "10"}}, "12");
    expect_error(receiver.send(request, {{"half_close", true}}), 400, "Bad Request",
                 "Connection closed before the whole body arrived");
}

// A silent peer gives up its connection after one socket wait; a device that comes meanwhile is
// served all the same.
TEST_F(Transport, APeerSilentAfterTheRequestLine) {
    auto silent = std::async(std::launch::async,
                             [&] { return receiver.send("GET /v1/health HTTP/1.1\r\n"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Reply queued = receiver.get("/v1/health");
    const Reply answered = silent.get();
    const std::string body = Json{{"error", timed_out}}.dump();
    EXPECT_EQ(answered.head, receiver_test::head_for(400, "Bad Request", body.size()));
    EXPECT_EQ(answered.body, body);
    EXPECT_GE(answered.seconds, 4.9);
    EXPECT_LT(answered.seconds, 9);
    EXPECT_EQ(queued.head.substr(0, 17), "HTTP/1.1 200 OK\r\n");
}

// The handshake and the head have five seconds together, however steadily their bytes come.
TEST_F(Transport, APeerTricklingItsHeadIsAnsweredAfterFiveSeconds) {
    const std::string head =
        request_text("GET", "/v1/health", {{"Authorization", receiver.bearer()}});
    const Json spec{{"steps", {{{"data", receiver_test::base64(head)}, {"trickle", 0.25}}}}};
    const Reply reply = receiver.send("", spec);
    expect_error(reply, 400, "Bad Request", timed_out);
    EXPECT_GE(reply.seconds, 4.9);
    EXPECT_LT(reply.seconds, 9);
    expect_served();
}

// While one request reads its body in its turn, heads behind it are still read and refused at
// once; the next request that showed the token waits for the turn to end.
TEST_F(Transport, RequestsThatShowedTheTokenTakeTurnsAndHeadsAreReadMeanwhile) {
    const std::string head = request_text(
        "POST", "/v1/jobs/slow", {{"Authorization", receiver.bearer()}, {"Content-Length", "16"}});
    // The body's one TLS record, a byte every tenth of a second: about four seconds.
    const Json slow_spec{
        {"steps",
         {{{"data", receiver_test::base64(head)}, {"pause", 0.2}},
          {{"data", receiver_test::base64(std::string(16, 'x'))}, {"trickle", 0.1}}}}};
    auto slow = std::async(std::launch::async, [&] { return receiver.send("", slow_spec); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    auto next = std::async(std::launch::async, [&] { return receiver.get("/v1/health"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const Reply refused = receiver.send(request_text("GET", "/v1/health", {}));
    EXPECT_EQ(refused.body, R"({"error":"Pairing code required"})") << refused.error;
    EXPECT_LT(refused.seconds, 1.0);
    EXPECT_EQ(next.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    const Reply slow_reply = slow.get();
    const Reply next_reply = next.get();
    // Handled: the job names no allowed preset.
    EXPECT_EQ(slow_reply.head.substr(0, 22), "HTTP/1.1 403 Forbidden") << slow_reply.error;
    EXPECT_EQ(next_reply.head.substr(0, 17), "HTTP/1.1 200 OK\r\n") << next_reply.error;
    EXPECT_GT(next_reply.seconds, 1.5);
}

// One TLS record of the body arrives a byte every four seconds: no socket wait runs out, but the
// request's thirty seconds do.
TEST_F(Transport, APeerTricklingItsBodyPastTheLimit) {
    const std::string head = request_text(
        "POST", "/v1/jobs/slow", {{"Authorization", receiver.bearer()}, {"Content-Length", "64"}});
    const Json spec{{"steps",
                     {{{"data", receiver_test::base64(head)}},
                      {{"data", receiver_test::base64(std::string(64, 'x'))}, {"trickle", 4}}}}};
    const Reply reply = receiver.send("", spec);
    const std::string body = Json{{"error", "Upload time limit reached"}}.dump();
    EXPECT_EQ(reply.head, receiver_test::head_for(400, "Bad Request", body.size())) << reply.error;
    EXPECT_EQ(reply.body, body);
    EXPECT_EQ(receiver.last_error(), "Upload time limit reached");
    expect_served();
}

TEST_F(Transport, BadPeersAreClosedAndTheNextRequestServed) {
    const std::string health =
        request_text("GET", "/v1/health", {{"Authorization", receiver.bearer()}});
    struct Case {
        std::string name;
        Json spec;
        std::string recorded;  // texts one of which assistant-last-error.txt holds a part of
    };
    const std::vector<Case> cases{
        {"plain HTTP", {{"mode", "plain"}}, "http request"},
        {"TLS 1.1", {{"mode", "tls11"}}, "unsupported protocol"},
        {"random bytes",
         {{"mode", "plain"},
          {"steps", {{{"data", receiver_test::base64("\x16\x03\x01\xff\xff garbage")}}}}},
         "SSL routines"},
        // The system reports the reset, or only the end of the stream when a write of the
        // receiver met the reset first.
        {"reset mid-request",
         {{"reset", true}, {"steps", {{{"data", receiver_test::base64(health.substr(0, 20))}}}}},
         "Connection reset by peer \\(os error 104\\)|Incomplete headers"},
        {"never reads", {{"never_read", 3}}, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Json spec{{"steps", {{{"data", receiver_test::base64(health)}}}}};
        spec.update(row.spec);
        const Reply reply = receiver.send(health, spec);
        if (row.spec.value("mode", "") != "") {
            EXPECT_EQ(reply.head, "") << reply.error;
        }
        // The receiver may record after the device has gone: the next answer comes after it.
        expect_served();
        if (!row.recorded.empty()) {
            EXPECT_TRUE(std::regex_search(receiver.last_error(), std::regex(row.recorded)))
                << receiver.last_error();
        }
    }
}

}  // namespace
