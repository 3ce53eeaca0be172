// A running receiver is a job source: calibration and updates refuse to start beside it, and
// go on as before once it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "assistant/support_receiver.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;

const std::string calibration_refused = "Stop monitoring and Assistant before calibration tests.";
const std::string update_refused =
    "Stop monitoring and automated printing before installing an update.";

// The idle worker holds the back-end lock for a moment at each scan; an install tried then is
// refused for that alone.
std::string install_refusal(Receiver& receiver) {
    std::string refusal;
    for (int attempt = 0; attempt < 50; ++attempt) {
        refusal = receiver.session().error("update_install", Json::object());
        if (refusal != "Wait for the current print or settings operation to finish.")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return refusal;
}

TEST(BusySources, CalibrationAndUpdatesSeeTheReceiverRunning) {
    Receiver receiver;
    ASSERT_TRUE(receiver.start().contains("ok"));
    EXPECT_EQ(receiver.session().error("calibration_begin", Json::object()), calibration_refused);
    EXPECT_EQ(install_refusal(receiver), update_refused);

    receiver.stop();
    EXPECT_EQ(receiver.session().error("calibration_begin", Json::object()),
              "Choose one saved preset or one printer.");
    const std::string update_after = receiver.session().error("update_install", Json::object());
    EXPECT_FALSE(update_after.empty());
    EXPECT_NE(update_after, update_refused);
}

}  // namespace
