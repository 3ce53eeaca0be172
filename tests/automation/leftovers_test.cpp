// A run cut short leaves frozen driver settings and spool copies; the next controller, once it
// holds the lease, removes exactly those no stored preset and no unfinished entry needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "automation/controller.hpp"
#include "automation/journal.hpp"
#include "scratch.hpp"

namespace {

using automation_test::names_in;
using automation_test::Scratch;
using automation_test::write_file;
using Json = nlohmann::json;

// The id doubles as the stem of the spool file: "auto-b" with extension "pdf" belongs to
// auto-b.pdf in the spool folder. Only id and status differ between entries, so the status alone
// decides which copies are kept.
automation::Entry entry(const std::string& id, automation::Status status) {
    automation::Entry made;
    made.id = id;
    made.source = "/in/" + id + ".pdf";
    made.incoming_folder = "/in";
    made.sent_folder = "/sent";
    made.extension = "pdf";
    made.sha256 = std::string(64, 'a');
    made.status = status;
    return made;
}

TEST(Leftovers, TheControllerRemovesWhatNoPresetOrUnfinishedEntryNames) {
    Scratch scratch;
    const std::filesystem::path data = scratch.folder("data");
    const std::string snapshots = scratch.folder("data/snapshots");
    const std::string spool = scratch.folder("data/automation-spool");
    // With an empty preset list, no snapshot is in use by a stored preset.
    write_file(data / "state.json", Json({{"schemaVersion", 1},
                                          {"presets", Json::array()},
                                          {"selectedPresetId", nullptr},
                                          {"jobs", Json::array()}})
                                        .dump());
    // No preset names either file, yet only the one starting with "automation-" is expected to go.
    // The cleanup must leave other unreferenced snapshots alone.
    for (const char* name : {"automation-snapshot-1-2-3.plist", "snapshot-own.plist"})
        write_file(std::filesystem::path(snapshots) / name, "settings");
    automation::Journal journal;
    // Archived counts as finished, while Archiving and Uncertain still need their spool copies.
    journal.entries = {entry("auto-a", automation::Status::Archived),
                       entry("auto-b", automation::Status::Archiving),
                       entry("auto-c", automation::Status::Uncertain)};
    // The journal has to be on disk before the controller is built, because the controller learns
    // of the entries from the data folder it is given.
    ASSERT_TRUE(journal.save(data));
    for (const char* name : {"auto-a.pdf", "auto-b.pdf", "auto-c.pdf", "auto-orphan.pdf"})
        write_file(std::filesystem::path(spool) / name, "%PDF-");

    // Construction alone has to do the cleanup: no scan or run is started before the folders are
    // listed.
    const automation::Controller controller(data);
    EXPECT_EQ(controller.state().error, std::nullopt);
    EXPECT_EQ(names_in(snapshots), std::vector<std::string>{"snapshot-own.plist"});
    // auto-a.pdf goes because its entry is archived, auto-orphan.pdf because no entry has its id.
    EXPECT_EQ(names_in(spool), (std::vector<std::string>{"auto-b.pdf", "auto-c.pdf"}));
}

}  // namespace
