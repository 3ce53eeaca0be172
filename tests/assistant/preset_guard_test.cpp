// A running receiver holds its allowed presets: the preset commands refuse to change them and
// leave the saved state as it was; other presets change, and after a stop every preset does.
#include <gtest/gtest.h>

#include "assistant/support_receiver.hpp"
#include "support/file_content.hpp"

namespace {

using receiver_test::Json;
using receiver_test::Receiver;

// Two presets exist and only one is given to `start`, so the same commands can be compared on a
// held and a free preset. The two settings entries match the two `open_print_settings` calls that
// are expected to succeed.
TEST(PresetGuard, AnAllowedPresetOfARunningReceiverStaysAsItIs) {
    Receiver receiver(2, {receiver_test::a4_settings, receiver_test::a4_settings});
    const std::string held = receiver.preset_ids().at(0);
    const std::string free = receiver.preset_ids().at(1);
    ASSERT_TRUE(receiver.start({{"presetIds", {held}}}).contains("ok"));
    const std::string office = receiver.session().printer_id("office");
    // The form carries the id of an existing preset, so saving it is a change to that preset and
    // not a new one.
    const auto form = [&](const std::string& id, const std::string& name) {
        return Json{{"preset",
                     {{"id", id},
                      {"name", name},
                      {"printerId", office},
                      {"scalePercent", 100},
                      {"offsetXMm", 0},
                      {"offsetYMm", 0}}}};
    };
    const std::string refusal = "Stop Assistant before changing an allowed printer preset";
    // Read after the start and the printer lookup, so that only the three refused commands lie
    // between the two readings.
    const std::string before = testing_support::read_file(receiver.session().state_file());
    EXPECT_EQ(receiver.session().error("save_preset", form(held, "Renamed")), refusal);
    EXPECT_EQ(receiver.session().error("delete_preset", {{"presetId", held}}), refusal);
    EXPECT_EQ(receiver.session().error("open_print_settings", {{"presetId", held}}), refusal);
    // A comparison of the whole file catches a partial write by any of the three commands.
    EXPECT_EQ(testing_support::read_file(receiver.session().state_file()), before);

    // The receiver is still running here: the hold covers the allowed preset, not the commands as
    // such.
    EXPECT_EQ(receiver.session().ok("save_preset", form(free, "Free")).at("name"), "Free");
    EXPECT_EQ(receiver.session().ok("open_print_settings", {{"presetId", free}}).at("saved"), true);

    ASSERT_EQ(receiver.stop(), Json({{"ok", nullptr}}));
    // The calls refused above now succeed with the same arguments, so it was the running receiver
    // that held them back. Deleting comes last because the other two need the preset.
    EXPECT_EQ(receiver.session().ok("save_preset", form(held, "Renamed")).at("name"), "Renamed");
    EXPECT_EQ(receiver.session().ok("open_print_settings", {{"presetId", held}}).at("saved"), true);
    EXPECT_TRUE(receiver.session().call("delete_preset", {{"presetId", held}}).contains("ok"));
}

}  // namespace
