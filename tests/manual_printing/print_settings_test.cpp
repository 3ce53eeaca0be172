// open_print_settings through the test host with the scripted print-settings dialog: what OK,
// Cancel and a failing dialog leave in the preset, in state.json and in "snapshots".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_session.hpp"

namespace {

using manual::file_snapshot;
using manual::Json;

constexpr const char* ok_6x8 =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";
// The copies option is text here, yet the test that uses this answer expects the number 3 in the
// summary. The paper comes out in millimetres: 4 x 25.4 = 101.6 wide and 6 x 25.4 = 152.4 high.
constexpr const char* ok_4x6 =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6_4x6in", "copies": "3"}})";
constexpr const char* cancel = R"({"kind": "print_settings", "cancel": true})";
// The reason given here is not what the command reports: the test below expects a fixed sentence
// without "driver gone".
constexpr const char* failing = R"({"kind": "print_settings", "fail": "driver gone"})";

// Asks the session for the saved state on each call, so a test can compare an entry before and
// after a command. The entry wraps the preset: "preset" and "snapshotId" sit side by side in it.
Json stored(const manual::Session& session, std::size_t index = 0) {
    return session.saved_state().at("presets").at(index);
}

TEST(PrintSettings, CancelWithoutSavedSettingsLeavesNoFile) {
    manual::Session session({cancel});
    const Json preset = session.new_preset("New", "photo");
    // Taken after new_preset, which itself changes the state file; from here on a cancelled dialog
    // must not touch it.
    const auto before = file_snapshot(session.state_file());
    const Json result = session.ok("open_print_settings", {{"presetId", preset.at("id")}});
    EXPECT_EQ(result, (Json{{"saved", false}, {"preset", preset}}));
    EXPECT_EQ(file_snapshot(session.state_file()), before);
    EXPECT_TRUE(session.snapshot_files().empty());
}

TEST(PrintSettings, CancelAndFailureKeepTheSavedTicket) {
    // The answers are used up in order, one for each dialog: the first call confirms, the second
    // cancels, the third fails. Reordering the calls below would change what they test.
    manual::Session session({ok_6x8, cancel, failing});
    const std::string id = session.new_preset("Ready", "photo").at("id");
    session.ok("open_print_settings", {{"presetId", id}});
    const std::string snapshot = stored(session).at("snapshotId");
    const auto ticket = session.data() / "snapshots" / (snapshot + ".plist");
    // Both file snapshots are taken once the first dialog has been confirmed, so they describe the
    // saved settings that the cancel and the failure must leave alone.
    const auto old_ticket = file_snapshot(ticket);
    const auto before = file_snapshot(session.state_file());

    const Json cancelled = session.ok("open_print_settings", {{"presetId", id}});
    EXPECT_EQ(cancelled.at("saved"), false);
    EXPECT_EQ(cancelled.at("preset"), stored(session).at("preset"));
    EXPECT_EQ(session.error("open_print_settings", {{"presetId", id}}),
              "The printer driver could not save settings. Previous settings were preserved.");

    EXPECT_EQ(file_snapshot(ticket), old_ticket);
    EXPECT_EQ(file_snapshot(session.state_file()), before);
    // Comparing the whole list, not just looking for the old file, also shows that neither attempt
    // left a second ticket behind.
    EXPECT_EQ(session.snapshot_files(), std::vector<std::string>{snapshot + ".plist"});
}

TEST(PrintSettings, ConfirmingAgainReplacesTheSnapshot) {
    manual::Session session({ok_6x8, ok_4x6});
    const std::string id = session.new_preset("Ready", "photo").at("id");
    session.ok("open_print_settings", {{"presetId", id}});
    const std::string first = stored(session).at("snapshotId");

    const Json result = session.ok("open_print_settings", {{"presetId", id}});
    EXPECT_EQ(result.at("saved"), true);
    const Json& summary = result.at("preset").at("summary");
    EXPECT_EQ(summary.at("paperWidthMm"), 101.6);
    EXPECT_EQ(summary.at("paperHeightMm"), 152.4);
    EXPECT_EQ(summary.at("copies"), 3);
    const std::string second = stored(session).at("snapshotId");
    // A confirmation gets a new snapshot id instead of overwriting the file of the old one. The
    // list checked below must then hold the second file alone, so the first has to be deleted once
    // it is replaced.
    EXPECT_NE(second, first);
    EXPECT_EQ(stored(session).at("preset"), result.at("preset"));
    EXPECT_EQ(session.snapshot_files(), std::vector<std::string>{second + ".plist"});
}

// The dialog is about the driver's settings only: a colour setup that printing could not use does
// not keep it from opening, and the preset keeps its colour choice.
TEST(PrintSettings, ApplicationColourWithAMissingProfileStillOpens) {
    manual::Session session({ok_6x8});
    const std::string profile = manual::store_srgb_profile(session.data());
    const Json color{{"mode", "application"},
                     {"profileId", profile},
                     {"renderingIntent", "relativeColorimetric"}};
    const std::string id =
        session.new_preset("Managed", "photo", {{"colorManagement", color}}).at("id");
    // The profile goes only after the preset has been saved with it, so the preset refers to a
    // profile that was there when it was chosen.
    std::filesystem::remove(session.data() / "color-profiles" / (profile + ".icc"));

    const Json result = session.ok("open_print_settings", {{"presetId", id}});
    EXPECT_EQ(result.at("saved"), true);
    const Json& saved = result.at("preset").at("colorManagement");
    EXPECT_EQ(saved.at("mode"), "application");
    EXPECT_EQ(saved.at("profileId"), profile);
    EXPECT_EQ(saved.at("renderingIntent"), "relativeColorimetric");
    // The colour setup above never mentions this field; the saved preset has it all the same, as
    // false.
    EXPECT_EQ(saved.at("driverColorManagementDisabled"), false);
}

TEST(PrintSettings, ARenamedQueueIsRefusedBeforeTheDialog) {
    manual::Session session({ok_6x8});
    const std::string id = session.new_preset("Old name", "photo").at("id");
    // The mismatch is made by editing the state file directly: the preset still has the id of the
    // "photo" queue, but the name stored with it is now another one. The next command has to work
    // from the edited file.
    Json state = session.saved_state();
    state["presets"][0]["preset"]["printerName"] = "photo-before";
    testing_support::write_file(session.state_file(), state.dump(2));
    EXPECT_EQ(session.error("open_print_settings", {{"presetId", id}}),
              "This printer queue has changed. Edit and save the preset, then save Print "
              "Settings again.");
    // The scripted answer would have confirmed the dialog and left a ticket, so an empty list
    // shows that the refusal came first.
    EXPECT_TRUE(session.snapshot_files().empty());
}

}  // namespace
