// save_automation_config and get_automation_state through the test host, as the front end meets
// them: every refusal with its text and the journal left as it was, a valid save with canonical
// folders that a restart still shows, and the run lease held by another process.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_instance_lock.hpp"
#include "scratch.hpp"
#include "support/preset_json.hpp"
#include "support/test_host.hpp"

namespace {

using automation_test::lock_is_free;
using automation_test::names_in;
using automation_test::OtherProcessLease;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::write_file;
using Json = nlohmann::json;

// The same text is expected in two places: as the answer to a refused save and as the error in the
// state of a host that started while the lease was held.
const std::string kAlreadyRunning =
    "Automated printing is already running in another app instance.";

// With saved false, the ready flag, the summary and the snapshot id are all cleared together,
// which gives a preset whose printer settings were never stored. The width lands only in the
// summary, so an unsaved preset carries no paper size at all.
Json preset(const std::string& id, const std::string& printer, double width, bool saved = true) {
    Json summary = {{"paperName", "A4"},         {"paperWidthMm", width}, {"paperHeightMm", 297.0},
                    {"orientation", "portrait"}, {"copies", 1},           {"printerName", printer},
                    {"colorMode", "color"}};
    Json stored = {{"preset",
                    {{"id", id},
                     {"name", id + " name"},
                     {"printerId", "win-" + printer},
                     {"printerName", printer},
                     {"scalePercent", 100.0},
                     {"offsetXMm", 0.0},
                     {"offsetYMm", 0.0},
                     {"pngDpi", nullptr},
                     {"settingsReady", saved},
                     {"summary", saved ? summary : Json(nullptr)},
                     {"colorManagement",
                      {{"mode", "printer"},
                       {"profileId", nullptr},
                       {"renderingIntent", "perceptual"},
                       {"blackPointCompensation", false},
                       {"driverColorManagementDisabled", false}}}}},
                   {"snapshotId", saved ? Json("snapshot-" + id) : Json(nullptr)}};
    return stored;
}

class SaveConfigHost : public ::testing::Test {
  protected:
    // The widths are chosen around the paper check: p1 and p2 differ by 0.4 mm and pass as the
    // same paper, while wide is 30 mm larger than p1 and is refused. The file is written before
    // any host starts, so every host in a test sees the same four presets.
    SaveConfigHost() {
        write_file(data / "state.json",
                   testing_support::state_file_json(Json::array(
                       {preset("p1", "q1", 210), preset("p2", "q2", 210.4),
                        preset("wide", "q3", 240), preset("unsaved", "q4", 210, false)})));
    }

    // Each call starts a new process on the same data folder, so a second call within a test acts
    // as a restart of the app.
    std::unique_ptr<testing_support::TestHost> start_host() const {
        return std::make_unique<testing_support::TestHost>(
            std::vector<std::string>{"--data-dir", data.string()}, home.path());
    }

    // Sends one request line and parses the one line that comes back. The whole answer is
    // returned, under "ok" or "error", so that tests can compare refusals too.
    static Json call(testing_support::TestHost& host, const std::string& command,
                     const Json& arguments) {
        const std::string line = host.request(Json({{"cmd", command}, {"args", arguments}}).dump());
        return Json::parse(line);
    }
    // at() throws when the answer holds an error instead of "ok", so a failed query ends the test
    // rather than passing as an empty state.
    static Json state_of(testing_support::TestHost& host) {
        return call(host, "get_automation_state", Json::object()).at("ok");
    }

    // A braced pair such as {"p2", "p1"} becomes a JSON array here, since its elements are plain
    // strings and not key-value pairs. The default list is empty, leaving the primary preset on
    // its own.
    Json config(const std::string& incoming_folder, const std::string& sent_folder,
                Json preset_ids = Json::array(), const std::string& preset_id = "p1") const {
        return {{"presetId", preset_id},
                {"presetIds", std::move(preset_ids)},
                {"incomingFolder", incoming_folder},
                {"sentFolder", sent_folder},
                {"includeExisting", false}};
    }

    // Must stay declared before data, incoming and sent: members are initialised in declaration
    // order, and those three call scratch.folder().
    Scratch scratch;
    testing_support::TempDir home;
    std::filesystem::path data = scratch.folder("data");
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
};

TEST_F(SaveConfigHost, EachRefusalAnswersItsTextAndLeavesTheJournalAsItWas) {
    // The extra key and the hand-made layout make a rewrite visible: saving the same content again
    // in another layout, or without the unknown key, would fail the byte comparison below.
    const std::string journal =
        "{\n  \"version\": 1,\n  \"config\": null,\n  \"entries\": [],\n  \"unknown\": 5\n}";
    write_file(data / "automation.json", journal);
    write_file(scratch / "file.pdf", "%PDF-");
    const std::string frozen = scratch.folder("frozen");
    // The immutable flag stops even root from creating files in the folder, which plain permission
    // bits would not. It also yields EPERM, the "os error 1" that the refusal text must carry.
    // Setting it needs root and a file system that supports it.
    ASSERT_EQ(std::system(("chattr +i " + frozen).c_str()), 0);
    const std::string separate =
        "Incoming and sent folders must be different and neither can be inside the other.";
    struct Row {
        std::string name;
        Json config;
        std::string error;
    };
    // Each row breaks one rule and keeps the rest valid, so the text shows which check answered.
    // Building the "nested" row also creates the folder in/sub, which therefore exists during all
    // the requests.
    const std::vector<Row> rows{
        {"bad id", config(incoming, sent, Json::array(), "p 1"), "Invalid preset identifier."},
        {"primary not first", config(incoming, sent, {"p2", "p1"}),
         "Choose one to three printer presets, with the primary preset first."},
        {"repeated", config(incoming, sent, {"p1", "p1"}), "Each preset can appear only once."},
        {"relative", config("in", sent), "Choose an absolute local folder path."},
        {"missing", config((scratch / "gone").string(), sent),
         "Folder is unavailable: No such file or directory (os error 2)"},
        {"file", config((scratch / "file.pdf").string(), sent),
         "Incoming and sent locations must be folders."},
        {"equal", config(incoming, incoming), separate},
        {"nested", config(incoming, scratch.folder("in/sub")), separate},
        {"inside data", config(scratch.folder("data/hot"), sent),
         "Choose folders separate from the app's data folder."},
        {"memory", config("/dev/shm", sent),
         "Automated printing requires local storage. Dropbox files must be available offline."},
        {"not writable", config(incoming, frozen),
         "The folder " + frozen + " must be writable: Operation not permitted (os error 1)"},
        {"unknown preset", config(incoming, sent, {"p1", "nope"}),
         "That preset no longer exists. Choose or create a preset."},
        {"no saved settings", config(incoming, sent, {"p1", "unsaved"}),
         "Save printer settings for every preset first."},
        {"different paper", config(incoming, sent, {"p1", "wide"}),
         "All printers in this group must use the same paper size."},
    };
    // One host answers all rows in turn, so a refusal must also leave it fit to handle the next
    // request.
    auto host = start_host();
    for (const Row& row : rows) {
        const Json answer = call(*host, "save_automation_config", {{"config", row.config}});
        EXPECT_EQ(answer, Json({{"error", row.error}})) << row.name;
        EXPECT_EQ(read_file(data / "automation.json"), journal) << row.name;
    }
    // Closing its input is what tells the host to finish; exit status 0 shows that it ended
    // normally after all the refusals.
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
    // While the flag is set the folder cannot be deleted, so it is cleared before the fixture is
    // torn down.
    ASSERT_EQ(std::system(("chattr -i " + frozen).c_str()), 0);
    // Only the folder made by the "nested" row is left, so checking whether the folders are
    // writable must leave no file behind.
    EXPECT_EQ(names_in(incoming), std::vector<std::string>{"sub"});
    EXPECT_TRUE(names_in(sent).empty());
}

TEST_F(SaveConfigHost, AValidSaveIsAnsweredCanonicalAndSurvivesARestart) {
    std::filesystem::create_directory_symlink(incoming, scratch / "in-link");
    auto host = start_host();
    const Json fresh = state_of(*host);
    EXPECT_EQ(fresh, Json::parse(R"({"config":null,"running":false,"stopping":false,
        "activePresetId":null,"activePresetIds":[],"nextPrinter":0,"activePresetName":null,
        "currentFile":null,"activity":[],"error":null})"));
    // Stopping when nothing runs is no error: it answers with the unchanged state and, as the next
    // check shows, keeps no lease.
    EXPECT_EQ(call(*host, "stop_automation", Json::object()), Json({{"ok", fresh}}));
    EXPECT_TRUE(lock_is_free(data / "automation.lock"));

    // Three things are tried at once: the link must come back as the real folder, the trailing
    // slash must be gone, and the widths 210 and 210.4 must count as one paper size.
    const Json answer =
        call(*host, "save_automation_config",
             {{"config", config((scratch / "in-link").string(), sent + "/", {"p1", "p2"})}});
    const Json expected_config = config(incoming, sent, {"p1", "p2"});
    ASSERT_TRUE(answer.contains("ok")) << answer;
    EXPECT_EQ(answer["ok"]["config"], expected_config);
    EXPECT_EQ(answer["ok"]["running"], false);
    EXPECT_EQ(answer["ok"]["error"], nullptr);
    EXPECT_EQ(state_of(*host), answer["ok"]);
    EXPECT_TRUE(names_in(incoming).empty());
    EXPECT_TRUE(names_in(sent).empty());
    // The host is still running here, so the save must give the lease back itself and not only
    // when the process ends.
    EXPECT_TRUE(lock_is_free(data / "automation.lock"));
    host->close_input();
    EXPECT_EQ(host->wait(), 0);

    const Json journal = Json::parse(read_file(data / "automation.json"));
    EXPECT_EQ(journal["config"], expected_config);
    EXPECT_EQ(journal["entries"], Json::array());

    // A new process has nothing in memory, so the configuration it shows must have been read back
    // from disk.
    auto restarted = start_host();
    EXPECT_EQ(state_of(*restarted)["config"], expected_config);
    restarted->close_input();
    EXPECT_EQ(restarted->wait(), 0);
}

TEST_F(SaveConfigHost, ALeaseHeldElsewhereRefusesTheSaveAndShowsAtStartUp) {
    // Declared outside the block so that this host, started while the lease is held, outlives the
    // holder and can be asked again afterwards.
    std::unique_ptr<testing_support::TestHost> host;
    {
        const OtherProcessLease other(data / "automation.lock");
        ASSERT_TRUE(other.held_elsewhere());
        auto first = start_host();
        EXPECT_EQ(call(*first, "save_automation_config", {{"config", config(incoming, sent)}}),
                  Json({{"error", kAlreadyRunning}}));
        // A refused save must not even create the journal.
        EXPECT_FALSE(std::filesystem::exists(data / "automation.json"));
        first->close_input();
        EXPECT_EQ(first->wait(), 0);

        // Unlike the first host, this one is sent no save: the lease conflict has to appear in its
        // state from start-up alone.
        host = start_host();
        const Json shown = state_of(*host);
        EXPECT_EQ(shown["error"], kAlreadyRunning);
        EXPECT_EQ(shown["config"], nullptr);
    }
    // The other holder ended with the block. The same host, without a restart, must now take the
    // lease and save, so the conflict met at start-up must not be permanent.
    EXPECT_TRUE(
        call(*host, "save_automation_config", {{"config", config(incoming, sent)}}).contains("ok"));
    host->close_input();
    EXPECT_EQ(host->wait(), 0);
}

}  // namespace
