// Importing one file into the profile store through a staging copy, with an inspector that answers
// as the engine does (the inspected file's own name).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "color/profile_import.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

const fs::path kDebianSrgb = "/usr/share/color/icc/sRGB.icc";

native::NativeProfile as_engine_answers(const fs::path& staged) {
    return {staged.filename().string(), "RGB", "mntr", true, std::nullopt};
}

// Throws when the staging folder does not exist, so it is of use only after an import that got as
// far as staging.
bool requests_empty(const fs::path& data) {
    return fs::is_empty(data / color::kStagingFolder);
}

// The inspector answers with the staged copy's name, yet the record must show the name of the
// picked file. Importing again gives the same id and leaves one record, because the id comes from
// the bytes.
TEST(ProfileImport, PublishesTheCopyUnderTheUsersFileName) {
    TempFolder temp;
    const fs::path picked = temp / "Studio Matte.icm";
    fs::copy_file(kDebianSrgb, picked);
    const fs::path data = temp / "data";

    auto imported = color::import_path(data, picked, as_engine_answers);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->name, "Studio Matte.icm");
    EXPECT_EQ(imported->file_name, "Studio Matte.icm");
    EXPECT_EQ(imported->id, *color::hash_and_copy_profile(kDebianSrgb));
    EXPECT_TRUE(requests_empty(data));
    auto listed = color::list_profiles(data);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().name, "Studio Matte.icm");

    auto again = color::import_path(data, picked, as_engine_answers);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->id, imported->id);
    EXPECT_EQ(color::list_profiles(data)->size(), 1u);
}

// A name that differs from the staged file's own is taken as the profile's real one and kept, with
// the spaces around it trimmed: "  Described  " becomes "Described". Being unusable for printing
// does not stop the import.
TEST(ProfileImport, KeepsANameTheEngineFoundItself) {
    TempFolder temp;
    auto described = [](const fs::path&) {
        return native::NativeProfile{"  Described  ", "GRAY", "mntr", false, "Not RGB."};
    };
    auto imported = color::import_path(temp / "data", kDebianSrgb, described);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->name, "Described");
    EXPECT_FALSE(imported->usable_for_printing);
    EXPECT_EQ(imported->incompatibility_reason, "Not RGB.");
}

TEST(ProfileImport, RefusesACopyThatChangesWhileItIsInspected) {
    TempFolder temp;
    const fs::path data = temp / "data";
    auto tampering = [](const fs::path& staged) {
        // Opening for both reading and writing keeps the existing content, so only one byte
        // changes and the size stays the same. The stream closes when the lambda returns, so the
        // change is on disk before the import goes on.
        std::fstream file(staged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(200);
        file.put('\x5a');
        return as_engine_answers(staged);
    };
    auto imported = color::import_path(data, kDebianSrgb, tampering);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(),
              "The ICC import copy changed during validation. Import the profile again.");
    // A refusal after staging must clean up as a success does, and must leave no record behind.
    EXPECT_TRUE(requests_empty(data));
    EXPECT_TRUE(color::list_profiles(data)->empty());
}

// The inspector's message must reach the caller unchanged, and its failure must not leave the
// staged copy behind.
TEST(ProfileImport, AnswersTheInspectorsFailureAndRemovesTheCopy) {
    TempFolder temp;
    const fs::path data = temp / "data";
    auto failing = [](const fs::path&) -> Result<native::NativeProfile> {
        return fail("The ICC header is incomplete.");
    };
    auto imported = color::import_path(data, kDebianSrgb, failing);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), "The ICC header is incomplete.");
    EXPECT_TRUE(requests_empty(data));
}

TEST(ProfileImport, RefusesPathsItCannotImport) {
    TempFolder temp;
    const fs::path jpeg = temp / "photo.icc";
    {
        // The braces around this end the stream's life, so all 404 bytes are written before the
        // import reads the file.
        std::ofstream(jpeg, std::ios::binary)
            << std::string("\xFF\xD8\xFF\xE0", 4) << std::string(400, '\0');
    }
    // The single byte after "caf" is not valid UTF-8, so the name cannot be stored as text even
    // though Linux accepts it for a file.
    const fs::path latin1 = temp / std::string("caf\xE9.icc");
    fs::copy_file(kDebianSrgb, latin1);
    // Valid profiles whose names the store's metadata could not read back as one line of text.
    const fs::path new_line = temp / "new\nline.icc";
    fs::copy_file(kDebianSrgb, new_line);
    const fs::path tab = temp / "tab\t.icc";
    fs::copy_file(kDebianSrgb, tab);
    const fs::path backslash = temp / "back\\slash.icc";
    fs::copy_file(kDebianSrgb, backslash);
    struct Case {
        fs::path picked;
        std::string answer;
    };
    // clang-format off
    const Case cases[] = {
        {"relative/sRGB.icc", "Choose a local ICC profile file."},
        {temp / "missing.icc", "Could not open the selected ICC profile: No such file or directory (os error 2)"},
        {latin1, "The ICC filename is not supported."},
        {new_line, "The ICC filename is not supported."},
        {tab, "The ICC filename is not supported."},
        {backslash, "The ICC filename is not supported."},
        {jpeg, "This file is not a complete ICC profile."},
        {temp.path(), "Choose a regular ICC profile file with a valid declared size."},
    };
    // clang-format on
    const fs::path data = temp / "data";
    // All cases share one data folder, so the two checks after the loop cover every refusal at
    // once. The inspector would accept any file, which means each refusal comes from the import's
    // own checks.
    for (const Case& c : cases) {
        auto imported = color::import_path(data, c.picked, as_engine_answers);
        ASSERT_FALSE(imported) << c.picked;
        EXPECT_EQ(imported.error(), c.answer) << c.picked;
    }
    EXPECT_TRUE(requests_empty(data));
    EXPECT_TRUE(color::list_profiles(data)->empty());
}

TEST(ProfileImport, AnswersTheSystemTextWhenStagingCannotBeCreated) {
    TempFolder temp;
    const fs::path data = temp / "data";
    // The data folder has to exist first, since opening an output stream does not create missing
    // parent folders.
    fs::create_directories(data);
    // A regular file with the staging folder's name makes creating that folder fail whatever
    // rights the test runs with, which removing permissions would not do for root.
    std::ofstream(data / color::kStagingFolder) << "in the way";
    auto imported = color::import_path(data, kDebianSrgb, as_engine_answers);
    ASSERT_FALSE(imported);
    // Only the start of the system error's suffix is compared, so the test does not depend on
    // which error number the failed creation gives.
    EXPECT_NE(imported.error().find("(os error "), std::string::npos) << imported.error();
}

}  // namespace
