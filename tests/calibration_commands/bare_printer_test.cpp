// A calibration of a bare printer whose queue name is 100 characters long, on a rig of this
// process alone: adding a queue changes the printer list that tests beside it are reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include "rig/test_printers.hpp"
#include "support/manual_session.hpp"

namespace {

using manual::Json;

TEST(BarePrinterDraft, IsNamedAfterTheFirst90CharactersOfTheQueue) {
    test_printers::own_rig();
    manual::Session session;
    std::string name = "bare-" + std::to_string(getpid()) + "-";
    name += std::string(100 - name.size(), 'q');
    manual::add_photo_queue(name);
    const std::string printer = session.printer_id(name);
    const Json preset = session.ok("calibration_begin", {{"printerId", printer}});
    EXPECT_EQ(preset.at("name"), name.substr(0, 90));
    EXPECT_EQ(preset.at("printerId"), printer);
    EXPECT_EQ(preset.at("printerName"), name);
    EXPECT_EQ(preset.at("scalePercent"), 100);
    EXPECT_EQ(preset.at("offsetXMm"), 0);
    EXPECT_EQ(preset.at("offsetYMm"), 0);
    EXPECT_EQ(preset.at("settingsReady"), false);
    EXPECT_EQ(preset.at("colorManagement").at("mode"), "printer");
    const std::string file = preset.at("id").get<std::string>() + ".json";
    EXPECT_TRUE(std::filesystem::exists(session.data() / "calibration-drafts" / file));
    EXPECT_FALSE(std::filesystem::exists(session.data() / "calibration-draft-origins" / file));
    EXPECT_FALSE(std::filesystem::exists(session.state_file()));
    manual::remove_queue(name);
}

}  // namespace
