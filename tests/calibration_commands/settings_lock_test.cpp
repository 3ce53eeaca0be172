// The back-end lock while a draft's settings dialog is open, in process so that the test holds the
// dialog open: a ruler waits for it, but a unit that is no unit is answered at once.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "calibration_commands/support_in_process.hpp"
#include "support/held_settings_dialogs.hpp"

namespace {

using manual::Json;
using namespace std::chrono_literals;

class DraftSettingsLock : public testing::Test {
  protected:
    // Dialogs confirm the photo queue's 6x8 paper, except the one the test holds open.
    std::shared_ptr<testing_support::HeldSettingsDialogs> dialogs =
        std::make_shared<testing_support::HeldSettingsDialogs>(
            platform::PrintOptions{{"media", "na_index-4x6-ext_6x8in"}, {"copies", "1"}});
    calibration_support::InProcessBackend in_process{dialogs};
};

TEST_F(DraftSettingsLock, ARulerWaitsForTheOpenDialogAndAWrongUnitDoesNot) {
    const std::string photo = in_process.printer_id("photo");
    const std::string preset =
        in_process.ok("save_preset", {{"preset", {{"name", "Held"}, {"printerId", photo}}}})
            .value("id", "");
    in_process.ok("open_print_settings", {{"presetId", preset}});
    const std::string draft =
        in_process.ok("calibration_begin", {{"presetId", preset}}).value("id", "");

    dialogs->hold_next();
    auto settings = in_process.invoke("calibration_settings", {{"presetId", draft}});
    ASSERT_TRUE(dialogs->wait_until_open());
    auto ruler = in_process.invoke("calibration_ruler", {{"presetId", draft}, {"unit", "in"}});
    auto wrong_unit = in_process.invoke("calibration_ruler", {{"presetId", draft}, {"unit", "CM"}});
    ASSERT_EQ(wrong_unit.wait_for(20s), std::future_status::ready);
    app::CommandReply refused = wrong_unit.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Choose inches or centimeters.");
    EXPECT_EQ(ruler.wait_for(300ms), std::future_status::timeout);

    dialogs->cancel();
    ASSERT_EQ(settings.wait_for(20s), std::future_status::ready);
    app::CommandReply cancelled = settings.get();
    ASSERT_TRUE(cancelled) << cancelled.error();
    EXPECT_EQ(cancelled->tree().at("saved"), false);
    ASSERT_EQ(ruler.wait_for(20s), std::future_status::ready);
    app::CommandReply written = ruler.get();
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->tree().at("expectedLengthMm"), 101.6);
}

}  // namespace
