// Both profile commands as the front end meets them: through the test host, with the real print
// engine inspecting Debian's profiles and the file dialog answering from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_host.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kIcc = "/usr/share/color/icc";

// Owns one running host for one test. Commands go to it one at a time, and the host's exit is
// checked when the object goes out of scope, so a crash after the last answer still fails the
// test.
class ProfileHost {
  public:
    // The answers are fixed before the host starts and are used up in order, one for each dialog,
    // so their order must match the order of the import calls.
    explicit ProfileHost(const std::vector<Json>& dialog_answers = {})
        : session_({.dialog_answers = lines_of(dialog_answers), .seed = {}}) {}
    ~ProfileHost() {
        // Closing the input is what lets the host finish; waiting for it first could block for
        // ever.
        host().close_input();
        EXPECT_EQ(host().wait(), 0) << host().error_output();
    }
    Json call(const std::string& command) {
        const std::string line = host().request(Json{{"cmd", command}, {"args", {}}}.dump());
        // An empty line would make the JSON parser throw. The plain string returned instead has no
        // "ok" key and equals no expected object, so the test fails with a readable value.
        return line.empty() ? Json("no answer") : Json::parse(line);
    }
    fs::path data() const { return session_.data(); }
    const fs::path& home() const { return session_.home(); }
    std::string error_output() {
        host().close_input();
        host().wait();
        return host().error_output();
    }

  private:
    // A dump without indentation escapes line breaks inside strings, so each answer is sure to
    // take exactly one line of the script.
    static std::vector<std::string> lines_of(const std::vector<Json>& answers) {
        std::vector<std::string> lines;
        for (const Json& answer : answers)
            lines.push_back(answer.dump());
        return lines;
    }
    testing_support::TestHost& host() { return session_.host(); }

    testing_support::HostSession session_;
};

// The inner braces around the single path make a JSON array of one element, while the outer pairs
// become an object.
Json pick(const fs::path& path) {
    return {{"kind", "pick_file"}, {"paths", {path.string()}}};
}

TEST(ProfileCommands, ImportsADebianProfileUnderItsFileName) {
    testing_support::TempDir files;
    const fs::path picked = files / "Studio Matte.icm";
    fs::copy_file(kIcc / "sRGB.icc", picked);
    // The same file is picked twice, then a grey profile: three imports of two different contents.
    ProfileHost host({pick(picked), pick(picked), pick(kIcc / "Gray.icc")});

    const Json first = host.call("import_color_profile");
    ASSERT_TRUE(first.contains("ok")) << first;
    EXPECT_EQ(first["ok"]["name"], "Studio Matte.icm");
    EXPECT_EQ(first["ok"]["fileName"], "Studio Matte.icm");
    EXPECT_EQ(first["ok"]["colorSpace"], "RGB");
    EXPECT_EQ(first["ok"]["usableForPrinting"], true);
    // Identical bytes must come back under the id of the first import rather than as a second
    // profile.
    const Json second = host.call("import_color_profile");
    EXPECT_EQ(second["ok"]["id"], first["ok"]["id"]) << second;

    // A profile that cannot be used for printing is still imported; the answer carries the reason
    // instead of an error.
    const Json gray = host.call("import_color_profile");
    ASSERT_TRUE(gray.contains("ok")) << gray;
    EXPECT_EQ(gray["ok"]["usableForPrinting"], false);
    EXPECT_EQ(gray["ok"]["incompatibilityReason"],
              "Windows output conversion currently supports RGB ICC profiles only.");
    // This throws if the folder is missing, so it shows both that staging took place and that
    // nothing was left behind. The count below is four entries for two distinct profiles, so the
    // repeated import added none.
    EXPECT_TRUE(fs::is_empty(host.data() / "requests"));
    EXPECT_EQ(std::distance(fs::directory_iterator(host.data() / "color-profiles"),
                            fs::directory_iterator()),
              4);
}

// Cancelling is a success with a null value, not an error. The other three answers are errors,
// from the dialog itself, a relative path and a file that is no profile.
TEST(ProfileCommands, AnswersTheDialogsOutcomesBeforeAnyImport) {
    testing_support::TempDir files;
    testing_support::write_file(files / "photo.icc", std::string("\xFF\xD8\xFF\xE0", 4));
    ProfileHost host({{{"kind", "pick_file"}, {"cancel", true}},
                      {{"kind", "pick_file"}, {"fail", "the entry is not on this computer"}},
                      pick("sRGB.icc"),
                      pick(files / "photo.icc")});
    EXPECT_EQ(host.call("import_color_profile"), Json({{"ok", nullptr}}));
    // Must be checked before the later calls, since the folder exists by the end of the test. Here
    // it shows that a cancelled dialog leaves no trace on disk.
    EXPECT_FALSE(fs::exists(host.data() / "requests"));
    EXPECT_EQ(host.call("import_color_profile"),
              Json({{"error", "Choose a local ICC file: the entry is not on this computer"}}));
    EXPECT_EQ(host.call("import_color_profile"),
              Json({{"error", "Choose a local ICC profile file."}}));
    EXPECT_EQ(host.call("import_color_profile"),
              Json({{"error", "This file is not a complete ICC profile."}}));
    EXPECT_TRUE(fs::is_empty(host.data() / "requests"));
    EXPECT_FALSE(fs::exists(host.data() / "color-profiles"));
}

std::vector<std::string> names(const Json& profiles) {
    std::vector<std::string> out;
    for (const Json& profile : profiles)
        out.push_back(profile["name"]);
    return out;
}

TEST(ProfileCommands, ListsInstalledProfilesBesideTheUsersOwn) {
    testing_support::TempDir files;
    fs::copy_file(kIcc / "ITULab.icc", files / "Mine.icc");
    ProfileHost host(std::vector<Json>{pick(files / "Mine.icc")});
    const fs::path user_folder = host.home() / ".color" / "icc";
    fs::create_directories(user_folder);
    // Bytes of its own (another device model in the header), so no system folder holds it.
    std::string own = testing_support::read_file(kIcc / "LStar-RGB.icc");
    // Changing one byte gives the file a content of its own; otherwise it would count as a copy of
    // the system's profile and might be listed under that name.
    own[48] = 'Q';
    testing_support::write_file(user_folder / "AAA user profile.icc", own);
    fs::copy_file(kIcc / "ITULab.icc", user_folder / "Installed Lab.icc");

    // The import has to come before the listing, so that the store already has a record for the
    // bytes that "Installed Lab.icc" shares with "Mine.icc".
    const Json mine = host.call("import_color_profile");
    ASSERT_TRUE(mine.contains("ok")) << mine;
    const Json listed = host.call("get_color_profiles");
    ASSERT_TRUE(listed.contains("ok")) << listed;
    const std::vector<std::string> listed_names = names(listed["ok"]);
    ASSERT_FALSE(listed_names.empty());
    EXPECT_NE(std::find(listed_names.begin(), listed_names.end(), "AAA user profile.icc"),
              listed_names.end());
    EXPECT_NE(std::find(listed_names.begin(), listed_names.end(), "Mine.icc"), listed_names.end());
    // Its bytes are those of the user's own import, which keeps its record.
    EXPECT_EQ(std::find(listed_names.begin(), listed_names.end(), "Installed Lab.icc"),
              listed_names.end());
    std::vector<std::string> lowered;
    for (std::string name : listed_names) {
        // The list is sorted without regard to letter case, so the names are lowered before the
        // order is checked. The unsigned char parameter matters because tolower is undefined for
        // negative values, which bytes outside ASCII can be.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lowered.push_back(name);
    }
    EXPECT_TRUE(std::is_sorted(lowered.begin(), lowered.end()));
    std::vector<std::string> ids;
    for (const Json& profile : listed["ok"])
        ids.push_back(profile["id"]);
    // A set drops duplicates, so equal sizes mean that no id appears twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

    // The first listing also imports what it finds. Asking again must give the same list, with no
    // duplicates and no change of order.
    const Json again = host.call("get_color_profiles");
    EXPECT_EQ(again, listed);
    EXPECT_TRUE(fs::is_empty(host.data() / "requests"));
}

}  // namespace
