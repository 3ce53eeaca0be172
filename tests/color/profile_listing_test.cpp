/*
 * Checks the way of a profile through the store: a copy is staged, published under its identifier
 * with a record, and then listed. stage and rgb_inspection supply what publish_staged_profile
 * needs, the file with its identifier and the inspected properties. Listing checks the stored
 * files again, and the order it relies on is also tested alone on records made in memory.
 */
#include <gtest/gtest.h>

#include "color/profile_store.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

constexpr const char* kSystemSrgb = "/usr/share/color/icc/sRGB.icc";

// Describes a usable RGB display profile; the name is the one thing that varies, since the tests
// look at how it is stored and sorted.
native::NativeProfile rgb_inspection(std::string name) {
    return {std::move(name), "RGB", "mntr", true, std::nullopt};
}

// Stages a copy inside the data folder, as an import does, and answers its identifier.
std::string stage(const std::filesystem::path& staged, const char* source = kSystemSrgb) {
    std::filesystem::create_directories(staged.parent_path());
    auto id = color::hash_and_copy_profile(source, staged);
    EXPECT_TRUE(id.ok()) << id.error();
    return id.ok() ? *id : std::string();
}

TEST(PublishProfile, StoresBothFilesAndAnswersTheRecordReadBack) {
    TempFolder temp;
    const auto staged = temp / "staging" / "a.icc";
    std::string id = stage(staged);
    auto published =
        color::publish_staged_profile(temp.path(), staged, id, rgb_inspection("  \t "), "sRGB.icc");
    ASSERT_TRUE(published.ok()) << published.error();
    EXPECT_EQ(published->name, "sRGB.icc");  // a blank inspected name gives the file name
    // Publishing moves the staged file, so nothing is left to clean up there.
    EXPECT_FALSE(std::filesystem::exists(staged));
    EXPECT_EQ(read_file(temp / "color-profiles" / (id + ".icc")), read_file(kSystemSrgb));
    EXPECT_EQ(read_file(temp / "color-profiles" / (id + ".json")), json::to_pretty(*published));
    // A missing reason is written out as null and not dropped from the record.
    EXPECT_NE(
        read_file(temp / "color-profiles" / (id + ".json")).find("\"incompatibilityReason\": null"),
        std::string::npos);

    // The same content again replaces the metadata whole.
    const auto again = temp / "staging" / "b.icc";
    // The content is the same, so the first identifier still holds. A profile already in the store
    // is no error here.
    stage(again);
    auto republished = color::publish_staged_profile(temp.path(), again, id,
                                                     rgb_inspection("Screen"), "screen.icc");
    ASSERT_TRUE(republished.ok()) << republished.error();
    EXPECT_EQ(republished->name, "Screen");
    EXPECT_EQ(republished->file_name, "screen.icc");
}

// The record is checked before the store folder is made or the staged file is moved, so after a
// refusal the staged file is still there.
TEST(PublishProfile, InvalidRecordWritesNothing) {
    TempFolder temp;
    const auto staged = temp / "staging" / "a.icc";
    std::string id = stage(staged);
    native::NativeProfile unusable{"Grey", "GRAY", "mntr", false, std::nullopt};  // no reason
    auto published = color::publish_staged_profile(temp.path(), staged, id, unusable, "g.icc");
    ASSERT_FALSE(published.ok());
    EXPECT_EQ(published.error(),
              "The managed ICC profile metadata is damaged. Import the original profile again.");
    EXPECT_TRUE(std::filesystem::exists(staged));
    EXPECT_FALSE(std::filesystem::exists(temp / "color-profiles"));
}

TEST(ListProfiles, VerifiedProfilesInNameOrderAndDamagedOnesLeftOut) {
    TempFolder temp;
    // The store folder doesn't exist yet, which gives an empty list and no error.
    auto empty = color::list_profiles(temp.path());
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());

    // Three different profiles, because the same content would give one identifier and each
    // publish would replace the one before.
    const char* sources[] = {"/usr/share/color/icc/sRGB.icc",
                             "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc",
                             "/usr/share/color/icc/LStar-RGB.icc"};
    const char* names[] = {"zeta", "Alpha", "alpha beta"};
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const auto staged = temp / "staging" / (std::to_string(i) + ".icc");
        ids.push_back(stage(staged, sources[i]));
        ASSERT_TRUE(color::publish_staged_profile(temp.path(), staged, ids.back(),
                                                  rgb_inspection(names[i]), "p.icc")
                        .ok());
    }
    // Neither name is a managed identifier, so both files are passed over and the list stays at
    // three.
    write_file(temp / "color-profiles" / "ICC-upper.json", "{}");
    write_file(temp / "color-profiles" / "notes.json", "{}");

    auto listed = color::list_profiles(temp.path());
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ((*listed)[0].name, "Alpha");
    EXPECT_EQ((*listed)[1].name, "alpha beta");
    EXPECT_EQ((*listed)[2].name, "zeta");

    // One edited byte removes the profile from the list without a message.
    auto icc = temp / "color-profiles" / (ids[0] + ".icc");
    std::string bytes = read_file(icc);
    // The length stays the same, so the changed content is what drops the profile; ids[0] belongs
    // to "zeta".
    bytes[150] ^= 1;
    write_file(icc, bytes);
    auto after = color::list_profiles(temp.path());
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->size(), 2u);
}

// "Paper" and "paper" are equal in lower case, so the identifiers decide and digit 1 comes before
// 2. "PAPER matte" follows them despite its lower identifier, because the name counts first. The
// accented name comes last: its first byte, 0xc3, is above the ASCII letters.
TEST(SortProfiles, ByLowerCasedNameThenByIdentifier) {
    auto profile = [](std::string name, char digit) {
        return color::ColorProfile{"icc-" + std::string(64, digit),
                                   std::move(name),
                                   "RGB",
                                   "prtr",
                                   "f",
                                   true,
                                   std::nullopt};
    };
    // The literal is split after the escape because c is a hex digit and would be read as part of
    // it.
    std::vector<color::ColorProfile> profiles{profile("Paper", '2'), profile("paper", '1'),
                                              profile("\xc3\x89"
                                                      "clat",
                                                      '3'),
                                              profile("PAPER matte", '0'), profile("eclat", '4')};
    color::sort_profiles(profiles);
    std::vector<std::string> order;
    for (const auto& p : profiles)
        order.push_back(p.name);
    EXPECT_EQ(order, (std::vector<std::string>{"eclat", "paper", "Paper", "PAPER matte",
                                               "\xc3\x89"
                                               "clat"}));
}

}  // namespace
