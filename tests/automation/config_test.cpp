// The configuration check on real folders: the rotation rules, each folder check with its text, and
// the write probes, which leave nothing behind.
#include "automation/config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "automation/folder_check.hpp"
#include "json/record.hpp"
#include "scratch.hpp"

namespace {

using automation::AutomationConfig;
using automation_test::names_in;
using automation_test::Scratch;

// Every case hands validate_config one candidate configuration and compares the exact error text,
// or the folders it answers. The fixture supplies two valid folders and a data folder, so a test
// changes just the part it wants refused. Listings of the folders after the calls show whether a
// write probe was left there. Two plain tests stand apart from the fixture: one maps file system
// numbers to volume kinds, the other reads and writes the configuration as JSON.
class ValidateConfig : public ::testing::Test {
  protected:
    AutomationConfig config(std::string incoming, std::string sent) const {
        return AutomationConfig{.preset_id = "p1",
                                .preset_ids = {},
                                .incoming_folder = std::move(incoming),
                                .sent_folder = std::move(sent),
                                .include_existing = false};
    }
    // Success becomes the empty string, so a table row with an empty error demands that the
    // candidate is accepted.
    std::string error_of(AutomationConfig candidate) const {
        Result<AutomationConfig> answer = automation::validate_config(std::move(candidate), data);
        return answer ? std::string() : answer.error();
    }

    // Members are initialised in the order they are declared, and the three folders are made
    // through scratch, so scratch has to stay first.
    Scratch scratch;
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
    std::filesystem::path data = scratch.folder("data");
};

TEST_F(ValidateConfig, RotationRulesComeFirstInOrder) {
    const std::string rotation =
        "Choose one to three printer presets, with the primary preset first.";
    const std::string invalid = "Invalid preset identifier.";
    struct Row {
        std::string preset_id;
        std::vector<std::string> preset_ids;
        std::string error;
    };
    // Both folders are valid in every row, so an error can come only from the preset rules. The
    // length limit is tested on both sides: 100 characters pass, 101 do not. A lone preset_id with
    // an empty list is accepted, while a list must start with preset_id, hold no more than three
    // entries and repeat none. The row with "p.2" shows that later list entries get the identifier
    // check too.
    const std::vector<Row> rows{
        {"p1", {}, ""},
        {"p1", {"p1", "p2", "p3"}, ""},
        {std::string(100, 'a'), {}, ""},
        {std::string(101, 'a'), {}, invalid},
        {"p 1", {}, invalid},
        {"p.1", {}, invalid},
        {"", {}, invalid},
        {"p2", {"p1", "p2"}, rotation},
        {"p1", {"p1", "p2", "p3", "p4"}, rotation},
        {"p1", {"p1", "p.2"}, invalid},
        {"p1", {"p1", "p1"}, "Each preset can appear only once."},
        {"p1", {"p1", "p2", "p2"}, "Each preset can appear only once."},
    };
    for (const Row& row : rows) {
        AutomationConfig candidate = config(incoming, sent);
        candidate.preset_id = row.preset_id;
        candidate.preset_ids = row.preset_ids;
        EXPECT_EQ(error_of(candidate), row.error) << row.preset_id;
    }
}

TEST_F(ValidateConfig, EachFolderCheckAnswersItsText) {
    automation_test::write_file(scratch / "file.pdf", "%PDF-");
    // This folder lies inside incoming and stays there for the whole test, which is why the
    // listing at the end expects "inner" and not an empty folder.
    const std::string nested = scratch.folder("in/inner");
    const std::string inside_data = scratch.folder("data/hot");
    // The case relies on the host mounting a memory file system here, as Linux systems commonly
    // do. It exists and is absolute, so it gets past the earlier kinds of refusal.
    const std::string on_shm = "/dev/shm";
    const std::string missing = (scratch / "missing").string();
    const std::string separate =
        "Incoming and sent folders must be different and neither can be inside the other.";
    struct Row {
        std::string name;
        std::string incoming;
        std::string sent;
        std::string error;
    };
    // Nesting is tried in both directions, for the two folders and for the data folder: inside it,
    // equal to it and around it. The "/./" spelling names the same folder as incoming, so
    // comparing the raw strings would miss it.
    const std::vector<Row> rows{
        {"relative incoming", "in", sent, "Choose an absolute local folder path."},
        {"relative sent", incoming, "sent", "Choose an absolute local folder path."},
        {"missing", missing, sent, "Folder is unavailable: No such file or directory (os error 2)"},
        {"a file", (scratch / "file.pdf").string(), sent,
         "Incoming and sent locations must be folders."},
        {"same folder", incoming, incoming, separate},
        {"same folder spelt otherwise", incoming, incoming + "/./", separate},
        {"sent inside incoming", incoming, nested, separate},
        {"incoming inside sent", nested, incoming, separate},
        {"inside the data folder", inside_data, sent,
         "Choose folders separate from the app's data folder."},
        {"the data folder itself", incoming, data.string(),
         "Choose folders separate from the app's data folder."},
        {"around the data folder", scratch.path().string(), sent,
         "Choose folders separate from the app's data folder."},
        {"memory file system", incoming, on_shm,
         "Automated printing requires local storage. Dropbox files must be available offline."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(error_of(config(row.incoming, row.sent)), row.error) << row.name;
    // Checked once after all rows, so a probe left by any one of them would show here.
    EXPECT_EQ(names_in(incoming), std::vector<std::string>{"inner"});
    EXPECT_TRUE(names_in(sent).empty());
}

TEST(VolumeKind, LocalDisksPassOthersNeedLocalStorageOrSafeArchiving) {
    using automation::VolumeKind;
    // Three answers are possible, and each has several rows. The numbers are held as long, wide
    // enough for values such as 0xFF534D42 to stay positive on a 64-bit Linux host.
    const std::vector<std::pair<long, VolumeKind>> rows{
        {0xEF53, VolumeKind::Safe},
        {0x58465342, VolumeKind::Safe},
        {0x9123683E, VolumeKind::Safe},
        {0x6969, VolumeKind::NotLocal},
        {0xFF534D42, VolumeKind::NotLocal},
        {0xFE534D42, VolumeKind::NotLocal},
        {0x65735546, VolumeKind::NotLocal},
        {0x9660, VolumeKind::NotLocal},
        {0x15013346, VolumeKind::NotLocal},
        {0x01021994, VolumeKind::NotLocal},
        {0x858458F6, VolumeKind::NotLocal},
        {0x4d44, VolumeKind::UnsafeLocal},
        {0x2011BAB0, VolumeKind::UnsafeLocal},
        {0x7366746E, VolumeKind::UnsafeLocal},
    };
    // A failure prints the number in hexadecimal, so it can be found in the table as written.
    for (const auto& [magic, kind] : rows)
        EXPECT_EQ(automation::volume_kind(magic), kind) << std::hex << magic;
}

TEST_F(ValidateConfig, AFolderWhereNothingCanBeCreatedFailsItsProbe) {
    // The immutable flag stops file creation even for root, whom permission bits would not stop.
    // Setting it needs the privilege to do so and a file system that supports it; otherwise the
    // assertion ends the test here.
    ASSERT_EQ(std::system(("chattr +i " + sent).c_str()), 0);
    const std::string error = error_of(config(incoming, sent));
    // The flag is cleared before anything is compared, because an immutable folder cannot be
    // deleted and a failed expectation must not leave one behind.
    ASSERT_EQ(std::system(("chattr -i " + sent).c_str()), 0);
    EXPECT_EQ(error,
              "The folder " + sent + " must be writable: Operation not permitted (os error 1)");
    // The incoming folder is writable, so a probe could be created there; it must be gone although
    // the check as a whole failed.
    EXPECT_TRUE(names_in(incoming).empty());
    EXPECT_TRUE(names_in(sent).empty());
}

TEST_F(ValidateConfig, AnswersBothFoldersCanonicalAndLeavesNoProbe) {
    std::filesystem::create_directory_symlink(incoming, scratch / "in-link");
    // Neither path is in canonical form: one goes through a link, the other ends in two slashes.
    // The answer must hold the plain paths, while the preset list comes back unchanged.
    AutomationConfig candidate = config((scratch / "in-link").string(), sent + "//");
    candidate.preset_ids = {"p1", "p2"};
    Result<AutomationConfig> answer = automation::validate_config(candidate, data);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->incoming_folder, incoming);
    EXPECT_EQ(answer->sent_folder, sent);
    EXPECT_EQ(answer->preset_ids, candidate.preset_ids);
    EXPECT_TRUE(names_in(incoming).empty());
    EXPECT_TRUE(names_in(sent).empty());
}

TEST_F(ValidateConfig, AFolderWhoseNameIsNotUtf8IsUnavailable) {
    // Linux accepts the byte 0xff in a file name, so the folder really exists; the refusal is
    // about its name and not about a missing path.
    const std::string odd = scratch.folder("odd-\xff");
    EXPECT_EQ(error_of(config(odd, sent)),
              "Folder is unavailable: Invalid or incomplete multibyte or wide character (os error "
              "84)");
}

TEST(AutomationConfigRecord, ReadsAnObjectOrFiveValuesInOrder) {
    // The object leaves out presetIds and carries an unknown key "x". Both are tolerated, and
    // ids() then falls back to the single presetId.
    const auto object = json::from_text<AutomationConfig>(
        R"({"presetId":"a","incomingFolder":"/i","sentFolder":"/s","includeExisting":true,"x":1})");
    ASSERT_TRUE(object) << object.error();
    EXPECT_EQ(object->ids(), std::vector<std::string>{"a"});
    const auto positional = json::from_text<AutomationConfig>(R"(["a",["a","b"],"/i","/s",false])");
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->ids(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(
        json::to_compact(*positional),
        R"({"presetId":"a","presetIds":["a","b"],"incomingFolder":"/i","sentFolder":"/s","includeExisting":false})");
    // Columns count from 1. Column 30 is the closing quote of the second value "b", so the
    // duplicate is reported after its value has been read.
    EXPECT_EQ(json::from_text<AutomationConfig>(R"({"presetId":"a","presetId":"b"})").error(),
              "duplicate field `presetId` at line 1 column 30");
    // Column 34 is the closing brace: a field can be called missing only once the object has
    // ended.
    EXPECT_EQ(json::from_text<AutomationConfig>(R"({"presetId":"a","sentFolder":"/s"})").error(),
              "missing field `incomingFolder` at line 1 column 34");
}

}  // namespace
