// The draft commands, the ruler and the preparation of a test sheet through the test host on the
// test printers: what each makes, changes and removes, and how each refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

#include "calibration/ruler.hpp"
#include "calibration_commands/dialog_answers.hpp"
#include "platform/crypto_sha256.hpp"
#include "support/file_content.hpp"
#include "support/folder_files.hpp"
#include "support/manual_session.hpp"

namespace {

using calibration_dialogs::settings_4x6;
using calibration_dialogs::settings_6x8;
using calibration_dialogs::settings_cancelled;
using manual::Json;
using testing_support::read_file;
using testing_support::write_file;

// The neutral adjustment, for cases where the adjustment must not be the cause of a refusal. Its
// offset keys end in "Xmm" and "Ymm", while a preset spells them "offsetXMm" and "offsetYMm", so
// the two objects are not interchangeable.
const Json plain_adjustment{{"scalePercent", 100}, {"offsetXmm", 0}, {"offsetYmm", 0}};

// Gives each test its own session and the paths of the files a draft owns. The scripted dialog
// answers are used up in order, so a test that opens more dialogs than the default list answers
// derives a fixture with a longer list.
class DraftCommands : public testing::Test {
  protected:
    // The single default answer is spent by configured_preset; a second preset or a
    // calibration_settings call needs another one.
    explicit DraftCommands(std::vector<std::string> dialogs = {settings_6x8})
        : session(std::move(dialogs)) {}

    // A preset of the photo queue with its driver settings saved (the first dialog answer).
    std::string configured_preset(const std::string& name, const Json& form = Json::object()) {
        const std::string id = session.new_preset(name, "photo", form).at("id");
        // Only this step gives the preset a snapshot and a paper summary. Without it
        // calibration_ruler would answer "Save paper settings first."
        EXPECT_EQ(session.ok("open_print_settings", {{"presetId", id}}).at("saved"), true);
        return id;
    }
    std::filesystem::path draft_file(const std::string& id) const {
        return session.data() / "calibration-drafts" / (id + ".json");
    }
    // Written beside the draft when it is begun from a saved preset. A draft of a bare printer has
    // no such file.
    std::filesystem::path origin_file(const std::string& id) const {
        return session.data() / "calibration-draft-origins" / (id + ".json");
    }
    // The record wraps the preset that the front end sees, under "preset", together with the
    // "snapshotId" that names the draft's own copy of the driver settings.
    Json draft_record(const std::string& id) const {
        return Json::parse(read_file(draft_file(id)));
    }
    // Takes a snapshot identifier as found in a record, not the identifier of a preset or draft.
    std::filesystem::path snapshot(const std::string& id) const {
        return session.data() / "snapshots" / (id + ".plist");
    }

    manual::Session session;
};

TEST_F(DraftCommands, ADraftOnAnotherPrinterHasNoSettingsAndTwoDraftsAreTwo) {
    const std::string preset = configured_preset("Road");
    // Taken after the preset is configured, because that writes state.json; any difference found
    // at the end would come from beginning drafts.
    const auto state_before = manual::file_snapshot(session.state_file());

    const Json first = session.ok("calibration_begin", {{"presetId", preset}});
    const Json second = session.ok("calibration_begin", {{"presetId", preset}});
    EXPECT_NE(first.at("id"), second.at("id"));
    const Json first_record = draft_record(first.at("id"));
    const Json second_record = draft_record(second.at("id"));
    // Different identifiers with equal bytes show that each draft copies the driver settings.
    // Sharing one file would let the discarding of one draft take the settings away from the
    // other.
    EXPECT_NE(first_record.at("snapshotId"), second_record.at("snapshotId"));
    EXPECT_EQ(read_file(snapshot(first_record.at("snapshotId"))),
              read_file(snapshot(second_record.at("snapshotId"))));
    EXPECT_EQ(first_record.at("preset"), first);

    // Naming another printer overrides the preset's own. Driver settings saved for the photo queue
    // are not carried to the office queue, so this draft starts with no summary and no snapshot.
    const Json office = session.ok(
        "calibration_begin", {{"presetId", preset}, {"printerId", session.printer_id("office")}});
    EXPECT_EQ(office.at("printerName"), "office");
    EXPECT_EQ(office.at("printerId"), session.printer_id("office"));
    EXPECT_EQ(office.at("settingsReady"), false);
    EXPECT_TRUE(office.at("summary").is_null());
    EXPECT_TRUE(draft_record(office.at("id")).at("snapshotId").is_null());
    // The origin is still recorded, since the draft came from a saved preset even though its
    // printer differs.
    EXPECT_TRUE(std::filesystem::exists(origin_file(office.at("id"))));
    // Three drafts with two snapshot copies, beside the preset's own.
    EXPECT_EQ(session.snapshot_files().size(), 3u);
    EXPECT_EQ(manual::file_snapshot(session.state_file()), state_before);
}

TEST_F(DraftCommands, BeginRefusals) {
    const std::string preset = configured_preset("Road");
    const Json draft = session.ok("calibration_begin", {{"presetId", preset}});
    // A preset whose printer is no longer installed, as state.json holds it.
    const std::string gone_printer = "windows:" + std::string(64, '0');
    const std::string gone_preset = "preset-gone";
    Json state = session.saved_state();
    // Copying a stored entry keeps the rest of it valid, so the unavailable printer is the only
    // thing wrong with the new preset.
    Json gone = state.at("presets").at(0);
    gone["preset"]["id"] = gone_preset;
    gone["preset"]["printerId"] = gone_printer;
    state["presets"].push_back(gone);
    write_file(session.state_file(), state.dump(2));
    // Already holds the snapshots of the preset and of its draft; a refused begin that had copied
    // a snapshot first would add a third.
    const auto before = session.snapshot_files();

    struct Case {
        Json arguments;
        std::string error;
    };
    // Absent and null identifiers count alike as no choice. A draft's identifier is well formed
    // but names no saved preset, so a draft cannot be begun from a draft, whereas the space in
    // "bad id" fails the identifier check. An uninstalled printer has one message when a preset is
    // given, whether the printer comes from the preset or from the argument, and another when it
    // is given alone.
    const Case cases[] = {
        {Json::object(), "Choose one saved preset or one printer."},
        {{{"presetId", nullptr}, {"printerId", nullptr}},
         "Choose one saved preset or one printer."},
        {{{"presetId", draft.at("id")}},
         "That preset no longer exists. Choose or create a preset."},
        {{{"presetId", "bad id"}}, "Invalid preset identifier."},
        {{{"presetId", gone_preset}},
         "The printer queue saved in this preset is unavailable. Choose its current installed "
         "queue before calibration."},
        {{{"presetId", preset}, {"printerId", gone_printer}},
         "The printer queue saved in this preset is unavailable. Choose its current installed "
         "queue before calibration."},
        {{{"printerId", gone_printer}},
         "The printer saved in this preset is no longer installed. Choose a printer and save "
         "its "
         "print settings again."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session.error("calibration_begin", c.arguments), c.error) << c.arguments;
    EXPECT_EQ(session.snapshot_files(), before);
}

TEST_F(DraftCommands, DiscardRemovesDraftSnapshotAndOrigin) {
    const std::string preset = configured_preset("Road");
    const Json draft = session.ok("calibration_begin", {{"presetId", preset}});
    const std::string id = draft.at("id");
    // Read now, because the record that names the snapshot goes with the draft.
    const std::string draft_snapshot = draft_record(id).at("snapshotId");
    EXPECT_TRUE(session.ok("calibration_discard", {{"presetId", id}}).is_null());
    EXPECT_FALSE(std::filesystem::exists(draft_file(id)));
    EXPECT_FALSE(std::filesystem::exists(origin_file(id)));
    EXPECT_FALSE(std::filesystem::exists(snapshot(draft_snapshot)));
    // The one file left is the preset's own snapshot, which discarding a draft must not touch.
    EXPECT_EQ(session.snapshot_files().size(), 1u);
    // Discarding the same draft again succeeds and answers null, so a repeated request is no
    // error. Only an identifier that is not a draft's, as in the next call, is refused.
    EXPECT_TRUE(session.ok("calibration_discard", {{"presetId", id}}).is_null());
    EXPECT_EQ(session.error("calibration_discard", {{"presetId", preset}}),
              "Choose a calibration draft.");
}

TEST_F(DraftCommands, RulerRefusalsAndTwoRulersOfOnePreset) {
    const std::string unset = session.new_preset("Unset", "photo").at("id");
    EXPECT_EQ(session.error("calibration_ruler", {{"presetId", unset}, {"unit", "in"}}),
              "Save paper settings first.");
    // The preset still has no paper settings, so getting the unit message shows that the unit is
    // checked first. Units match exactly: capitals, a longer word and an empty string are all
    // refused.
    for (const char* unit : {"CM", "inch", ""}) {
        EXPECT_EQ(session.error("calibration_ruler", {{"presetId", unset}, {"unit", unit}}),
                  "Choose inches or centimeters.");
    }
    // The unit is valid here, and the draft prefix selects the message about a lost draft instead
    // of the one about a missing preset.
    EXPECT_EQ(session.error("calibration_ruler", {{"presetId", "caldraft-none"}, {"unit", "cm"}}),
              "The calibration draft is no longer available. Start again.");
    // The folder appears only with the first ruler written, so its absence proves that no refusal
    // left a file.
    EXPECT_FALSE(std::filesystem::exists(session.data() / "calibration-rulers"));

    const std::string preset = configured_preset("Road");
    const Json first = session.ok("calibration_ruler", {{"presetId", preset}, {"unit", "cm"}});
    const Json second = session.ok("calibration_ruler", {{"presetId", preset}, {"unit", "cm"}});
    // A centimeter ruler is 100 mm long; the inch ruler of the road test is 4 inches, 4 x 25.4 =
    // 101.6 mm.
    EXPECT_EQ(first.at("expectedLengthMm"), 100);
    // Equal requests get separate files, so a later ruler does not overwrite one still in use.
    EXPECT_NE(first.at("path"), second.at("path"));
    const std::string path = first.at("path");
    EXPECT_TRUE(std::regex_match(
        path, std::regex(".*/calibration-rulers/ruler-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\\.pdf")));
    // Index 1, because "Unset" was created first and holds index 0.
    const Json summary = session.saved_state().at("presets").at(1).at("preset").at("summary");
    // Rebuilding the ruler from the saved paper size gives the same bytes, so the PDF must not
    // contain anything that changes from run to run, such as a time.
    EXPECT_EQ(read_file(path),
              calibration::ruler_pdf(summary.at("paperWidthMm"), summary.at("paperHeightMm"), "cm")
                  ->bytes);
}

TEST_F(DraftCommands, PrepareRefusals) {
    const std::string preset = configured_preset("Road");
    const Json draft = session.ok("calibration_begin", {{"presetId", preset}});
    const std::string ruler =
        session.ok("calibration_ruler", {{"presetId", draft.at("id")}, {"unit", "in"}}).at("path");
    const auto two_pages = session.home() / "two.pdf";
    manual::write_pdf(two_pages, 2, 100, 150);
    // Both values are out of range, 9.99 just under the lower limit of 10, and the message names
    // the scale. The case also uses a missing file, so the adjustment has to be checked before the
    // file is opened.
    const Json out_of_range{{"scalePercent", 9.99}, {"offsetXmm", 60}, {"offsetYmm", 0}};
    struct Case {
        Json arguments;
        std::string error;
    };
    // Each case reaches a different check: the expected signature, the adjustment and the page
    // count. In the first, file and adjustment are good, and only the signature "0" fails to match
    // the draft.
    const Case cases[] = {
        {{{"filePath", ruler}, {"adjustment", plain_adjustment}, {"expectedPreset", "0"}},
         "The source preset changed. Restart calibration."},
        {{{"filePath", "/no/such/file.pdf"}, {"adjustment", out_of_range}},
         "Scale must be between 10% and 200%."},
        {{{"filePath", two_pages.string()}, {"adjustment", plain_adjustment}},
         "Choose a one-page template for calibration."},
    };
    const auto before = testing_support::files_below(session.data());
    // Taken by copy because the draft's identifier is added to the arguments here.
    for (Case c : cases) {
        c.arguments["presetId"] = draft.at("id");
        EXPECT_EQ(session.error("calibration_prepare", c.arguments), c.error) << c.arguments;
    }
    // Compares the whole data folder, so a refusal may leave nothing behind in any of its folders.
    EXPECT_EQ(testing_support::files_below(session.data()), before);
    // Without an expected signature nothing is compared; the trial carries the current one,
    // which a later preparation may then expect.
    const Json prepared =
        session.ok("calibration_prepare",
                   {{"presetId", preset}, {"filePath", ruler}, {"adjustment", plain_adjustment}});
    const Json& signature = prepared.at("trial").at("expectedPreset");
    const Json expected{{"presetId", preset},
                        {"filePath", ruler},
                        {"adjustment", plain_adjustment},
                        {"expectedPreset", signature}};
    // Preparing does not alter the preset, so its signature is the same the second time. If it
    // did, the trial just handed out would already be out of date.
    EXPECT_EQ(session.ok("calibration_prepare", expected).at("trial").at("expectedPreset"),
              signature);
}

// The answers serve configured_preset, then the cancelled and the confirmed calibration_settings,
// in that order.
class DraftSettings : public DraftCommands {
  protected:
    DraftSettings() : DraftCommands({settings_6x8, settings_cancelled, settings_4x6}) {}
};

TEST_F(DraftSettings, CancelledKeepsTheDraftAndConfirmedReplacesItsSnapshot) {
    const std::string preset = configured_preset("Road");
    const Json draft = session.ok("calibration_begin", {{"presetId", preset}});
    const std::string id = draft.at("id");
    const std::string old_snapshot = draft_record(id).at("snapshotId");
    // Refused before any dialog opens. Had this call used up the cancelling answer, the next one
    // would get the 4x6 answer and report saved as true.
    EXPECT_EQ(session.error("calibration_settings", {{"presetId", preset}}),
              "Choose a calibration draft.");
    const auto files_before = session.snapshot_files();
    const auto draft_before = manual::file_snapshot(draft_file(id));

    const Json cancelled = session.ok("calibration_settings", {{"presetId", id}});
    // Cancelling is a success with saved false and the unchanged draft, not an error.
    EXPECT_EQ(cancelled, (Json{{"saved", false}, {"preset", draft}}));
    EXPECT_EQ(session.snapshot_files(), files_before);
    EXPECT_EQ(manual::file_snapshot(draft_file(id)), draft_before);

    const Json confirmed = session.ok("calibration_settings", {{"presetId", id}});
    EXPECT_EQ(confirmed.at("saved"), true);
    EXPECT_EQ(confirmed.at("preset").at("settingsReady"), true);
    // The preset was configured with 6x8 paper, so "4x6" can only come from the third answer.
    EXPECT_EQ(confirmed.at("preset").at("summary").at("paperName"), "4x6");
    const std::string new_snapshot = draft_record(id).at("snapshotId");
    // New settings go into a new snapshot file, and the record is pointed at it. The old file has
    // to go as well, or nothing would refer to it any more.
    EXPECT_NE(new_snapshot, old_snapshot);
    EXPECT_TRUE(std::filesystem::exists(snapshot(new_snapshot)));
    EXPECT_FALSE(std::filesystem::exists(snapshot(old_snapshot)));
    EXPECT_EQ(draft_record(id).at("preset"), confirmed.at("preset"));
}

// The first answer configures the preset; the second makes the dialog of calibration_settings
// fail.
class FailingDraftSettings : public DraftCommands {
  protected:
    FailingDraftSettings()
        : DraftCommands(
              {settings_6x8, R"({"kind": "print_settings", "fail": "The panel broke."})"}) {}
};

TEST_F(FailingDraftSettings, AFailedDialogLeavesNoNewSnapshotAndTheDraftAsItWas) {
    const std::string preset = configured_preset("Road");
    const std::string id = session.ok("calibration_begin", {{"presetId", preset}}).at("id");
    const auto files_before = session.snapshot_files();
    const auto draft_before = manual::file_snapshot(draft_file(id));
    // The user gets a fixed text; the dialog's own words, "The panel broke.", are not passed on.
    EXPECT_EQ(session.error("calibration_settings", {{"presetId", id}}),
              "The printer driver could not save settings. Previous settings were preserved.");
    EXPECT_EQ(session.snapshot_files(), files_before);
    EXPECT_EQ(manual::file_snapshot(draft_file(id)), draft_before);
}

// Two answers configure the two presets and the third is for calibration_settings on the draft.
class DriverColour : public DraftCommands {
  protected:
    DriverColour() : DraftCommands({settings_6x8, settings_6x8, settings_6x8}) {}
};

TEST_F(DriverColour, ConfirmSetsAndClearsTheFlagAndNewSettingsClearIt) {
    // Stored first, because the preset created next refers to the profile by its identifier.
    const std::string profile = manual::store_srgb_profile(session.data());
    const std::string managed = configured_preset(
        "Managed", {{"colorManagement", {{"mode", "application"}, {"profileId", profile}}}});
    const std::string printer_mode = configured_preset("Printer colour");
    const std::string id = session.ok("calibration_begin", {{"presetId", managed}}).at("id");
    const auto flag = [](const Json& preset) {
        return preset.at("colorManagement").at("driverColorManagementDisabled");
    };

    EXPECT_EQ(flag(session.ok("calibration_confirm_driver_color",
                              {{"presetId", id}, {"disabled", true}})),
              true);
    EXPECT_EQ(flag(draft_record(id).at("preset")), true);
    EXPECT_EQ(flag(session.ok("calibration_confirm_driver_color",
                              {{"presetId", id}, {"disabled", false}})),
              false);
    // Set to true again so that the false after the new settings is their doing and not left over
    // from the call above.
    session.ok("calibration_confirm_driver_color", {{"presetId", id}, {"disabled", true}});
    const Json resettled = session.ok("calibration_settings", {{"presetId", id}});
    EXPECT_EQ(resettled.at("saved"), true);
    // The flag is cleared although the dialog gave the same 6x8 answer as before: the confirmation
    // belongs to one saving of the driver settings and has to be given again after the next.
    EXPECT_EQ(flag(resettled.at("preset")), false);

    const std::string plain =
        session.ok("calibration_begin", {{"presetId", printer_mode}}).at("id");
    const auto plain_before = manual::file_snapshot(draft_file(plain));
    // Clearing is refused like setting, because the flag has no meaning while the printer manages
    // color.
    for (bool disabled : {true, false}) {
        EXPECT_EQ(session.error("calibration_confirm_driver_color",
                                {{"presetId", plain}, {"disabled", disabled}}),
                  "Choose a configured preset with application-managed color first.");
    }
    EXPECT_EQ(manual::file_snapshot(draft_file(plain)), plain_before);
    // This preset does have application-managed color, so the refusal rests only on its being a
    // saved preset and not a draft.
    EXPECT_EQ(session.error("calibration_confirm_driver_color",
                            {{"presetId", managed}, {"disabled", true}}),
              "Choose a calibration draft.");
}

}  // namespace
