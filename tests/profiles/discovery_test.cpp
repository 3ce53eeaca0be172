// Discovery over folders the test lays out, and the merge of what it finds into the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "color/profile_discovery.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

const fs::path kIcc = "/usr/share/color/icc";

// Gives the staged copy's file name as the profile's name, so a stored name that matches the
// user's file shows that the store replaced it.
native::NativeProfile as_engine_answers(const fs::path& staged) {
    return {staged.filename().string(), "RGB", "mntr", true, std::nullopt};
}

void install_copy(const std::string& debian_name, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(kIcc / debian_name, to);
}

std::vector<std::string> file_names(const std::vector<color::DiscoveredProfile>& found) {
    std::vector<std::string> names;
    for (const auto& profile : found)
        names.push_back(profile.file_name);
    return names;
}

// In byte order capitals come before small letters, and a folder takes its place among the files:
// "B.icc", then folder "a" with "z.icc", then "b.icc", then folder "c" down to "x.icm". The
// missing root, the folder given as an engine path, the text file and the broken profile add
// nothing and cause no error.
TEST(ProfileDiscovery, TakesEnginePathsFirstThenEachTreeDepthFirstInByteOrder) {
    TempFolder temp;
    const fs::path root = temp / "color";
    install_copy("Gray.icc", root / "b.icc");
    install_copy("ITULab.icc", root / "a" / "z.icc");
    install_copy("LStar-RGB.icc", root / "B.icc");
    install_copy("LCMSLABI.ICM", root / "c" / "deep" / "x.icm");
    install_copy("Gray-CIE_L.icc", temp / "engine" / "named.icc");
    std::ofstream(root / "notes.txt") << "not a profile";
    std::ofstream(root / "broken.icc") << std::string(131, 'x');

    const auto found = color::discover_candidates({root, temp / "absent"},
                                                  {temp / "engine" / "named.icc", temp / "engine"});
    EXPECT_EQ(file_names(found),
              (std::vector<std::string>{"named.icc", "B.icc", "z.icc", "b.icc", "x.icm"}));
    // The id depends on the bytes alone, so hashing the original gives the id of the renamed copy.
    EXPECT_EQ(found.front().id, *color::hash_and_copy_profile(kIcc / "Gray-CIE_L.icc"));
    EXPECT_EQ(found.front().path, fs::canonical(temp / "engine" / "named.icc"));
}

// The root is searched twice and also holds a second copy in "later", which comes before
// "sRGB.icc" in byte order. The name is still "sRGB.icc" because the engine's path is taken first.
// The links lead to a profile with other bytes, so following either would add a second entry.
TEST(ProfileDiscovery, ListsIdenticalBytesOnceAndIgnoresLinks) {
    TempFolder temp;
    const fs::path root = temp / "color";
    install_copy("sRGB.icc", root / "sRGB.icc");
    install_copy("sRGB.icc", root / "later" / "copy.icc");
    install_copy("Gray.icc", temp / "outside" / "gray.icc");
    fs::create_directory_symlink(temp / "outside", root / "linked-folder");
    fs::create_symlink(temp / "outside" / "gray.icc", root / "linked.icc");

    const auto found = color::discover_candidates({root, root}, {root / "sRGB.icc"});
    EXPECT_EQ(file_names(found), (std::vector<std::string>{"sRGB.icc"}));
}

TEST(ProfileDiscovery, RootsFollowTheUsersFolders) {
    const auto roots = color::installed_profile_roots("/home/someone");
    EXPECT_EQ(roots.front(), fs::path("/usr/share/color/icc"));
    EXPECT_NE(std::find(roots.begin(), roots.end(), fs::path("/home/someone/.color/icc")),
              roots.end());
}

// Three files are found and two records remain: the sRGB bytes keep the name "My Screen.icc" from
// the earlier import, the grey profile is new, and the Lab profile is refused. One refusal must
// not fail the whole merge.
TEST(ProfileDiscovery, KeepsStoredRecordsImportsTheRestAndSortsByName) {
    TempFolder temp;
    const fs::path data = temp / "data";
    const fs::path root = temp / "color";
    install_copy("sRGB.icc", root / "zz-srgb.icc");
    install_copy("Gray.icc", root / "gray.icc");
    install_copy("ITULab.icc", root / "Lab.icc");
    install_copy("sRGB.icc", temp / "mine" / "My Screen.icc");
    auto mine = color::import_path(data, temp / "mine" / "My Screen.icc", as_engine_answers);
    ASSERT_TRUE(mine) << mine.error();

    // The return type is written out because the two returns have different types. The byte read
    // at offset 16 of the ICC header begins the colour space, which is "Lab " for the refused
    // profile.
    auto refusing_lab = [](const fs::path& staged) -> Result<native::NativeProfile> {
        if (std::ifstream(staged, std::ios::binary).seekg(16).get() == 'L')
            return fail("The ICC header is incomplete.");
        return as_engine_answers(staged);
    };
    const auto found = color::discover_candidates({root}, {});
    ASSERT_EQ(found.size(), 3u);
    auto listed = color::import_discovered_profiles(data, found, refusing_lab);
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 2u);
    // Letter case is ignored in the order: by plain bytes the capital M of "My Screen.icc" would
    // come before "gray.icc".
    EXPECT_EQ((*listed)[0].name, "gray.icc");
    EXPECT_EQ((*listed)[1].name, "My Screen.icc");
    EXPECT_EQ((*listed)[1].id, mine->id);
    EXPECT_TRUE(fs::is_empty(data / color::kStagingFolder));
    EXPECT_EQ(color::list_profiles(data)->size(), 2u);
}

// The same discovery result is used twice, with the record removed in between. The second merge
// must write the record again from the installed file, although the profile went through the store
// once before.
TEST(ProfileDiscovery, ReimportsAnInstalledProfileWhoseMetadataWasDeleted) {
    TempFolder temp;
    const fs::path data = temp / "data";
    const fs::path root = temp / "color";
    install_copy("sRGB.icc", root / "sRGB.icc");
    const auto found = color::discover_candidates({root}, {});
    ASSERT_TRUE(color::import_discovered_profiles(data, found, as_engine_answers));
    fs::remove(*color::metadata_path(data, found.front().id));
    auto listed = color::import_discovered_profiles(data, found, as_engine_answers);
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().file_name, "sRGB.icc");
}

}  // namespace
