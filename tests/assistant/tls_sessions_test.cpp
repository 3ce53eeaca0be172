// What follows the handshake: a device that leaves Nagle on is answered as soon as one that turns
// it off, and a device that resumes its session, over either version, still shows its token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "assistant/support_receiver.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;
using receiver_test::Reply;
using receiver_test::request_text;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

class TlsSessions : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(receiver.start().contains("ok")); }

    std::string health() const {
        return request_text("GET", "/v1/health", {{"Authorization", receiver.bearer()}});
    }

    Receiver receiver;
};

// Without anything from the receiver after the handshake, the request of a device with Nagle on
// waits in its kernel for the receiver's delayed acknowledgement of its Finished message.
TEST_F(TlsSessions, ADeviceWithNagleOnIsAnsweredAsQuicklyAsOneWithout) {
    constexpr int rounds = 15;
    std::vector<double> nagle;
    std::vector<double> no_delay;
    for (int round = 0; round < rounds; ++round) {
        // Alternating which goes first, so that neither meets a quieter machine.
        for (const bool set : {round % 2 == 0, round % 2 != 0}) {
            const Reply reply = receiver.send(health(), {{"nodelay", set}});
            ASSERT_EQ(reply.head.substr(0, 17), "HTTP/1.1 200 OK\r\n") << reply.error;
            ASSERT_EQ(reply.version, "TLSv1.3");
            (set ? no_delay : nagle).push_back(reply.answer_seconds);
        }
    }
    const double nagle_median = median(nagle);
    const double no_delay_median = median(no_delay);
    std::cout << "first answer byte, median of " << rounds << ": Nagle on " << nagle_median * 1000
              << " ms, TCP_NODELAY " << no_delay_median * 1000 << " ms\n";
    EXPECT_LT(std::abs(nagle_median - no_delay_median), 0.020);
}

// No session is kept on this side; what a device resumes comes from its own ticket, and the
// token is checked on the resumed connection as on any other.
TEST_F(TlsSessions, ResumedSessionsOfEitherVersionStillNeedTheToken) {
    const std::string without_token = request_text("GET", "/v1/health", {});
    for (const char* mode : {"tls", "tls12"}) {
        SCOPED_TRACE(mode);
        const Reply resumed = receiver.send(health(), {{"mode", mode}, {"resume", true}});
        EXPECT_TRUE(resumed.reused);
        EXPECT_EQ(resumed.head.substr(0, 17), "HTTP/1.1 200 OK\r\n") << resumed.error;
        EXPECT_EQ(resumed.version, std::string(mode) == "tls" ? "TLSv1.3" : "TLSv1.2");

        const Reply refused = receiver.send(without_token, {{"mode", mode}, {"resume", true}});
        EXPECT_TRUE(refused.reused);
        EXPECT_EQ(refused.body, R"({"error":"Pairing code required"})") << refused.error;
    }
}

}  // namespace
