// Selecting, saving and deleting presets through the test host: the refusals in their rule order
// with state.json left exactly as it was, and what happens to a preset's driver-settings snapshot
// when it is renamed, moved to another printer or deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_session.hpp"

namespace {

using manual::file_snapshot;
using manual::Json;

// Works on two presets made by SetUp: one on the photo queue with a driver-settings snapshot, and
// a selected one on the office queue without. Successful commands are checked through both their
// answer and the saved state, since renaming, changing the printer and deleting each treat the
// snapshot file differently. Refusals go through expect_refusals, which compares the state file
// before and after every row. The tests rely on the creation order, which puts the preset with the
// snapshot at index 0.
constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";
constexpr const char* invalid_id = "Invalid preset identifier.";
constexpr const char* gone_long = "That preset no longer exists. Choose or create a preset.";
constexpr const char* not_installed =
    "The printer saved in this preset is no longer installed. Choose a printer and save its print "
    "settings again.";

struct Refusal {
    Json arguments;
    std::string text;
};

class PresetTables : public testing::Test {
  protected:
    // A preset of the photo printer with saved driver settings, and a second one, selected.
    void SetUp() override {
        ready = session.new_preset("Ready", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", ready}});
        snapshot = session.saved_state().at("presets").at(0).at("snapshotId");
        plain = session.new_preset("Plain", "office").at("id");
    }
    // Builds what save_preset expects from a stored entry: the inner "preset" object without the
    // three derived keys. An unknown identifier throws, so a test stops there instead of sending
    // an empty form.
    Json form_of(const std::string& id) {
        // Kept in a local variable because the loop refers into it; a temporary could be destroyed
        // before the loop runs.
        const Json state = session.saved_state();
        for (const Json& preset : state.at("presets")) {
            if (preset.at("preset").at("id") == id) {
                Json form = preset.at("preset");
                for (const char* key : {"printerName", "settingsReady", "summary"})
                    form.erase(key);
                return form;
            }
        }
        throw std::runtime_error("no preset " + id);
    }
    void expect_refusals(const std::string& command, const std::vector<Refusal>& rows) {
        for (const Refusal& row : rows) {
            // Taken anew for each row, so a command that does write is reported with its own
            // arguments.
            const auto before = file_snapshot(session.state_file());
            EXPECT_EQ(session.error(command, row.arguments), row.text) << row.arguments.dump();
            EXPECT_EQ(file_snapshot(session.state_file()), before) << row.arguments.dump();
        }
    }
    std::string snapshot_name() const { return snapshot + ".plist"; }

    manual::Session session{{settings_ok}};
    std::string ready;
    std::string snapshot;
    std::string plain;
};

TEST_F(PresetTables, SelectPresetRefusesMalformedAndUnknownIdentifiers) {
    // The 101 letters are legal characters and fail by length alone. "preset-zzz" is well formed,
    // so it passes the identifier check and fails at the lookup, with a different text.
    expect_refusals("select_preset", {{{{"presetId", ""}}, invalid_id},
                                      {{{"presetId", std::string(101, 'a')}}, invalid_id},
                                      {{{"presetId", "a b"}}, invalid_id},
                                      {{{"presetId", "a.b"}}, invalid_id},
                                      {{{"presetId", "preset-zzz"}}, gone_long}});
    EXPECT_EQ(session.saved_state().at("selectedPresetId"), plain);
}

TEST_F(PresetTables, SelectPresetChangesOnlyTheSelection) {
    Json before = session.saved_state();
    EXPECT_TRUE(session.ok("select_preset", {{"presetId", ready}}).is_null());
    before["selectedPresetId"] = ready;
    EXPECT_EQ(session.saved_state(), before);
    // Selecting the preset that is already selected succeeds and changes nothing.
    EXPECT_TRUE(session.ok("select_preset", {{"presetId", ready}}).is_null());
    EXPECT_EQ(session.saved_state(), before);
}

TEST_F(PresetTables, SavePresetAnswersTheFirstFailingRule) {
    const Json valid = form_of(plain);
    // Drops the identifier, so a row describes a new preset unless it sets one itself. update()
    // replaces top-level keys whole: a row with colorManagement loses the other colour fields of
    // the valid form.
    const auto with = [&](const Json& changes) {
        Json form = valid;
        form.erase("id");
        form.update(changes);
        return Json{{"preset", form}};
    };
    // Has a form that passes the check which stops "icc-ABC", so this one fails later, when the
    // file is opened.
    const std::string absent_profile = "icc-" + std::string(64, '0');
    // The order is shown by rows that break two rules at once. With offsetXMm 50.0001 and id "a b"
    // the offset is reported, so offsets are checked before identifiers; the next row has the bad
    // identifier win over the blank name. Chained this way the order is profile identifier,
    // offsets, preset identifier, name, printer, scale and PNG resolution. A new rule needs a row
    // that pairs it with its neighbour.
    expect_refusals(
        "save_preset",
        {{with({{"colorManagement", {{"profileId", "icc-ABC"}}}, {"offsetXMm", 60}}),
          "Choose an installed or imported ICC profile."},
         {with({{"offsetXMm", 50.0001}, {"id", "a b"}}),
          "Printer offsets must be between -50 and 50 mm."},
         {with({{"id", "a b"}, {"name", "   "}}), invalid_id},
         {with({{"id", ""}}), invalid_id},
         {with({{"id", std::string(101, 'a')}}), invalid_id},
         {with({{"name", "   "}, {"printerId", "a b"}}),
          "Enter a preset name between 1 and 100 characters."},
         {with({{"printerId", "a b"}, {"scalePercent", 9.99}}),
          "Choose a printer for this preset."},
         {with({{"scalePercent", 9.99}, {"pngDpi", 0}}), "Scale must be between 10% and 200%."},
         {with({{"pngDpi", 0}}),
          "PNG resolution must be between 1 and 9600 DPI, or left blank to use the file metadata."},
         {with({{"colorManagement", {{"mode", "application"}, {"profileId", absent_profile}}}}),
          "The ICC profile is unavailable: No such file or directory (os error 2)"},
         {with({{"printerId", "win-" + std::string(64, '0')}}), not_installed},
         {with({{"id", "preset-gone"}}), "That preset no longer exists."}});
}

TEST_F(PresetTables, RenameKeepsTheDriverSettings) {
    Json form = form_of(ready);
    // The surrounding spaces are trimmed before the name is stored.
    form["name"] = "  Renamed  ";
    const Json saved = session.ok("save_preset", {{"preset", form}});
    EXPECT_EQ(saved.at("name"), "Renamed");
    EXPECT_EQ(saved.at("settingsReady"), true);
    EXPECT_FALSE(saved.at("summary").is_null());
    EXPECT_EQ(session.saved_state().at("presets").at(0).at("snapshotId"), snapshot);
    EXPECT_EQ(session.snapshot_files(), std::vector<std::string>{snapshot_name()});
    // Saving also selects: SetUp left the other preset selected.
    EXPECT_EQ(session.saved_state().at("selectedPresetId"), ready);
}

TEST_F(PresetTables, AnotherPrinterDropsTheDriverSettingsAndTheirFile) {
    Json form = form_of(ready);
    // The form holds the printer's identifier, not its queue name.
    form["printerId"] = session.printer_id("office");
    const Json saved = session.ok("save_preset", {{"preset", form}});
    EXPECT_EQ(saved.at("printerName"), "office");
    EXPECT_EQ(saved.at("settingsReady"), false);
    EXPECT_TRUE(saved.at("summary").is_null());
    // The reference and the file must go together, or an unused snapshot would stay on disk.
    EXPECT_TRUE(session.saved_state().at("presets").at(0).at("snapshotId").is_null());
    EXPECT_TRUE(session.snapshot_files().empty());
}

TEST_F(PresetTables, DeletingTheSelectedPresetClearsTheSelection) {
    expect_refusals("delete_preset", {{{{"presetId", "a b"}}, invalid_id},
                                      {{{"presetId", std::string(101, 'a')}}, invalid_id},
                                      {{{"presetId", "preset-zzz"}}, gone_long}});

    // Selects the first preset so that deleting the other one tests the case where the selection
    // must survive.
    session.ok("select_preset", {{"presetId", ready}});
    EXPECT_TRUE(session.ok("delete_preset", {{"presetId", plain}}).is_null());
    EXPECT_EQ(session.saved_state().at("selectedPresetId"), ready);

    EXPECT_TRUE(session.ok("delete_preset", {{"presetId", ready}}).is_null());
    const Json state = session.saved_state();
    EXPECT_TRUE(state.at("presets").empty());
    EXPECT_TRUE(state.at("selectedPresetId").is_null());
    // Deleting the preset took its snapshot file along.
    EXPECT_TRUE(session.snapshot_files().empty());
}

TEST_F(PresetTables, ARemovedSnapshotFileShowsAsSettingsNotReady) {
    // The state still names the snapshot; only the file is gone.
    std::filesystem::remove(session.data() / "snapshots" / snapshot_name());
    const auto before = file_snapshot(session.state_file());
    const Json state = session.ok("get_app_state", Json::object());
    EXPECT_EQ(state.at("presets").at(0).at("settingsReady"), false);
    EXPECT_TRUE(state.at("presets").at(0).at("summary").is_null());
    // Reading the state reports the loss but does not write it back.
    EXPECT_EQ(file_snapshot(session.state_file()), before);
    // A preset whose snapshot file is already missing can still be deleted.
    EXPECT_TRUE(session.ok("delete_preset", {{"presetId", ready}}).is_null());
}

// A state.json edited to name a snapshot outside "snapshots" is refused as a whole: no command
// reads, copies or deletes the file it names.
TEST_F(PresetTables, ASnapshotIdentifierLeadingOutOfSnapshotsTouchesNothing) {
    Json state = session.saved_state();
    // Joined to the snapshots folder and given ".plist", this leads to outside.plist in the data
    // folder, the file written below.
    state["presets"][0]["snapshotId"] = "../outside";
    testing_support::write_file(session.state_file(), state.dump(2));
    const auto outside = session.data() / "outside.plist";
    testing_support::write_file(outside, "not a ticket");
    // This form belongs to the other preset, whose own entry is sound; saving it is refused all
    // the same, because the state is checked as a whole.
    Json rename = form_of(plain);
    rename["name"] = "Other";

    expect_refusals("delete_preset", {{{{"presetId", ready}}, invalid_id}});
    expect_refusals("open_print_settings", {{{{"presetId", ready}}, invalid_id}});
    expect_refusals("save_preset", {{{{"preset", rename}}, invalid_id}});
    EXPECT_EQ(testing_support::read_file(outside), "not a ticket");
    // The genuine snapshot stays too, although no preset refers to it any more.
    EXPECT_EQ(session.snapshot_files(), std::vector<std::string>{snapshot_name()});
}

}  // namespace
