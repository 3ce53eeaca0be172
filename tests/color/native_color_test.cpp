/*
 * Checks how a preset's color settings turn into a record with the path of a verified profile, and
 * the rules of the store that keeps the profiles. The store holds two files for a profile, the ICC
 * data and a JSON record, both named by an identifier that hashing gives. store_profile lays these
 * files out in a temporary folder and application_preset refers to them by that identifier. The
 * tests then damage one part at a time and compare the error texts.
 */
#include "color/native_color.hpp"

#include <gtest/gtest.h>

#include "color/profile_store.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// Tests that store or hash a real profile need this file on the system; they don't skip when it is
// absent.
constexpr const char* kSystemSrgb = "/usr/share/color/icc/sRGB.icc";

// Puts a real profile into the store the way an import leaves it, and answers its identifier.
std::string store_profile(const std::filesystem::path& data_dir, bool usable,
                          const char* reason = nullptr) {
    std::filesystem::create_directories(data_dir / "color-profiles");
    // The final name contains the identifier, which is known only after hashing, so the copy
    // starts under a passing name and is renamed.
    auto staged = data_dir / "color-profiles" / "staged.icc";
    auto id = color::hash_and_copy_profile(kSystemSrgb, staged);
    EXPECT_TRUE(id.ok()) << id.error();
    std::filesystem::rename(staged, data_dir / "color-profiles" / (*id + ".icc"));
    // An unusable record needs a reason, or validate_metadata would call it damaged; callers that
    // pass false for usable therefore give one.
    color::ColorProfile profile{*id,
                                "sRGB",
                                usable ? "RGB" : "GRAY",
                                "mntr",
                                "sRGB.icc",
                                usable,
                                reason ? std::optional<std::string>(reason) : std::nullopt};
    write_file(data_dir / "color-profiles" / (*id + ".json"), json::to_pretty(profile));
    return *id;
}

// The rendering intent is not the default one, so losing it in the conversion would show. The last
// value confirms that driver color management is disabled, without which a strict conversion
// fails.
state::Preset application_preset(std::string profile_id) {
    state::Preset preset;
    preset.color_management = {color::ColorMode::Application, std::move(profile_id),
                               color::RenderingIntent::RelativeColorimetric, false, true};
    return preset;
}

// The data folder doesn't exist and strict is on, so success shows that printer mode doesn't look
// the profile up. The identifier and the black point flag are still carried over as they were set.
TEST(NativeColor, PrinterModeReadsNothingAndKeepsTheSettings) {
    state::Preset preset;
    preset.color_management = {color::ColorMode::Printer, "icc-" + std::string(64, 'b'),
                               color::RenderingIntent::Saturation, true, false};
    auto native = color::native_color("/nonexistent", preset, true);
    ASSERT_TRUE(native.ok()) << native.error();
    EXPECT_EQ(native->profile_id, preset.color_management.profile_id);
    EXPECT_TRUE(native->black_point_compensation);
    EXPECT_FALSE(native->profile_path.has_value());
}

// The identifier is too short and has capitals. Its form is checked whatever the mode, and a
// lenient call gets the error as well; the fallback to printer mode is for the failures in the
// table further down.
TEST(NativeColor, MalformedIdentifierFailsInEveryModeAndStrictness) {
    for (auto mode : {color::ColorMode::Printer, color::ColorMode::Application}) {
        for (bool strict : {true, false}) {
            state::Preset preset = application_preset("icc-ABC");
            preset.color_management.mode = mode;
            auto native = color::native_color("/nonexistent", preset, strict);
            ASSERT_FALSE(native.ok());
            EXPECT_EQ(native.error(), "Choose an installed or imported ICC profile.");
        }
    }
}

TEST(NativeColor, VerifiedProfileGivesItsPath) {
    TempFolder temp;
    std::string id = store_profile(temp.path(), true);
    auto native = color::native_color(temp.path(), application_preset(id), true);
    ASSERT_TRUE(native.ok()) << native.error();
    EXPECT_EQ(native->mode, color::ColorMode::Application);
    EXPECT_EQ(native->rendering_intent, color::RenderingIntent::RelativeColorimetric);
    // The path leads to the copy in the store, not to the system file it was made from.
    EXPECT_EQ(native->profile_path, (temp / "color-profiles" / (id + ".icc")).string());
}

// An empty identifier from arrange is a mark for the loop: it then uses a well-formed identifier
// and turns the driver flag off.
struct Failure {
    const char* what;
    std::function<std::string(const std::filesystem::path& data_dir)>
        arrange;  // answers the profile id
    std::string strict_error;
};

// Both calls run on the same folder and preset. The strict one must give the text. The lenient one
// must succeed with a record that is all defaults: the relative colorimetric intent of the preset
// becomes perceptual again and the identifier becomes null, so nothing is left of the application
// settings.
TEST(NativeColor, StrictFailsWithTheTextAndLenientFallsBackToPrinterMode) {
    const Failure failures[] = {
        {"profile missing from the store",
         [](const auto&) { return "icc-" + std::string(64, 'c'); },
         "The ICC profile is unavailable: No such file or directory (os error 2)"},
        {"profile edited after import",
         [](const auto& dir) {
             // One bit changes beyond the 128-byte ICC header, and the length stays the same. The
             // header checks would still pass, so the edit can be told from the content alone.
             std::string id = store_profile(dir, true);
             auto path = dir / "color-profiles" / (id + ".icc");
             std::string bytes = read_file(path);
             bytes[200] ^= 1;
             write_file(path, bytes);
             return id;
         },
         "The managed ICC profile has changed or is damaged. Import the original profile again "
         "before printing."},
        {"metadata missing",
         [](const auto& dir) {
             std::string id = store_profile(dir, true);
             std::filesystem::remove(dir / "color-profiles" / (id + ".json"));
             return id;
         },
         "The ICC profile metadata is unavailable: No such file or directory (os error 2)"},
        {"metadata damaged",
         [](const auto& dir) {
             std::string id = store_profile(dir, true);
             write_file(dir / "color-profiles" / (id + ".json"), "{");
             return id;
         },
         "The managed ICC profile metadata is damaged. Import the original profile again."},
        {"unusable profile",
         [](const auto& dir) { return store_profile(dir, false, "This profile is grey only."); },
         "This profile is grey only."},
        {"driver flag off", [](const auto&) { return std::string(); },
         "Confirm that driver color correction is disabled in the saved printer settings before "
         "using application-managed color."},
    };
    for (const Failure& f : failures) {
        TempFolder temp;
        std::string id = f.arrange(temp.path());
        // No profile is stored under this identifier. If the lookup came before the check of the
        // driver flag, the error would be that the profile is unavailable.
        state::Preset preset = application_preset(id.empty() ? "icc-" + std::string(64, 'd') : id);
        if (id.empty())
            preset.color_management.driver_color_management_disabled = false;
        auto strict = color::native_color(temp.path(), preset, true);
        ASSERT_FALSE(strict.ok()) << f.what;
        EXPECT_EQ(strict.error(), f.strict_error) << f.what;
        auto lenient = color::native_color(temp.path(), preset, false);
        ASSERT_TRUE(lenient.ok()) << f.what << ": " << lenient.error();
        EXPECT_EQ(json::to_compact(*lenient), json::to_compact(color::NativeColorManagement{}))
            << f.what;
    }
}

// Covers the refusals of hash_and_copy_profile, then its copying, which later steps build on: the
// second copy to copy.icc fails because the first one made that file.
TEST(ProfileStore, HeaderChecksAndCopies) {
    TempFolder temp;
    const std::string original = read_file(kSystemSrgb);
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // The header still declares the original length, so one byte more makes the two differ.
    std::string size_off_by_one = original + "x";
    std::string upper_signature = original;
    // Bytes 36 to 39 of an ICC header hold the signature "acsp", which must match in lower case.
    upper_signature.replace(36, 4, "ACSP");
    // clang-format off
    const Case cases[] = {
        {"131 bytes", original.substr(0, 131), "This file is not a complete ICC profile."},
        {"declared size differs", size_off_by_one, "This file is not a complete ICC profile."},
        {"signature in upper case", upper_signature, "This file is not a complete ICC profile."},
    };
    // clang-format on
    for (const Case& c : cases) {
        write_file(temp / "case.icc", c.bytes);
        auto id = color::hash_and_copy_profile(temp / "case.icc");
        ASSERT_FALSE(id.ok()) << c.what;
        EXPECT_EQ(id.error(), c.error) << c.what;
    }
    // The identifier is the same with and without a copy, so a caller may hash first and copy
    // later.
    auto plain = color::hash_and_copy_profile(kSystemSrgb);
    auto copied = color::hash_and_copy_profile(kSystemSrgb, temp / "copy.icc");
    ASSERT_TRUE(plain.ok() && copied.ok());
    EXPECT_EQ(*plain, *copied);
    EXPECT_EQ(read_file(temp / "copy.icc"), original);
    // An existing target is refused and not overwritten.
    auto again = color::hash_and_copy_profile(kSystemSrgb, temp / "copy.icc");
    EXPECT_EQ(again.error(), "Could not copy the ICC profile: File exists (os error 17)");
    // The link leads to a valid profile, so it is refused for being a link; the folder below gets
    // the same text.
    std::filesystem::create_symlink(kSystemSrgb, temp / "link.icc");
    EXPECT_EQ(color::hash_and_copy_profile(temp / "link.icc").error(),
              "Choose a regular ICC profile file with a valid declared size.");
    EXPECT_EQ(color::hash_and_copy_profile(temp.path()).error(),
              "Choose a regular ICC profile file with a valid declared size.");
    // 63 digits are one too few, and the form is checked before a path is given.
    EXPECT_EQ(color::profile_path(temp.path(), "icc-" + std::string(63, 'a')).error(),
              "Invalid managed ICC profile identifier.");
}

// Each row edits a fresh valid record. The length limits are inclusive: a name of 512 passes and
// 513 fails, a file name of 255 passes and 256 fails. The record's own identifier must also equal
// the one passed beside it.
TEST(ProfileStore, MetadataRules) {
    const std::string id = "icc-" + std::string(64, 'e');
    auto valid = [&] {
        return color::ColorProfile{id, "Name", "RGB", "prtr", "a.icc", true, std::nullopt};
    };
    struct Case {
        const char* what;
        std::function<void(color::ColorProfile&)> edit;
        bool ok;
    };
    const Case cases[] = {
        {"valid", [](auto&) {}, true},
        {"name of 512", [](auto& p) { p.name = std::string(512, 'n'); }, true},
        {"name of 513", [](auto& p) { p.name = std::string(513, 'n'); }, false},
        {"file name of 255", [](auto& p) { p.file_name = std::string(255, 'f'); }, true},
        {"file name of 256", [](auto& p) { p.file_name = std::string(256, 'f'); }, false},
        {"file name with backslash", [](auto& p) { p.file_name = "a\\b.icc"; }, false},
        {"usable but rgb in lower case", [](auto& p) { p.color_space = "rgb"; }, false},
        {"unusable without reason", [](auto& p) { p.usable_for_printing = false; }, false},
        {"unusable with reason",
         [](auto& p) {
             p.usable_for_printing = false;
             p.incompatibility_reason = "Grey.";
         },
         true},
        {"other id", [](auto& p) { p.id = "icc-" + std::string(64, 'f'); }, false},
    };
    for (const Case& c : cases) {
        color::ColorProfile profile = valid();
        c.edit(profile);
        Status result = color::validate_metadata(profile, id);
        EXPECT_EQ(result.ok(), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(
                result.error(),
                "The managed ICC profile metadata is damaged. Import the original profile again.");
        }
    }
    // Reading is looser than validate_metadata: "x" is no managed identifier, yet the record is
    // read, and a missing usable flag counts as true.
    auto without_usable = json::from_text<color::ColorProfile>(
        R"({"id":"x","name":"n","colorSpace":"CMYK","deviceClass":"prtr","fileName":"f"})");
    ASSERT_TRUE(without_usable.ok());
    EXPECT_TRUE(without_usable->usable_for_printing);
}

TEST(ProfileStore, MetadataSizeBound) {
    TempFolder temp;
    std::string id = store_profile(temp.path(), true);
    auto metadata = temp / "color-profiles" / (id + ".json");
    std::string text = read_file(metadata);
    // Trailing spaces keep the JSON valid, so size alone decides: a record of 300 bytes gets 16084
    // spaces to reach 16384, which passes, and one more byte is refused. The record must be
    // shorter than the bound, or the unsigned subtraction would wrap.
    write_file(metadata, text + std::string(16384 - text.size(), ' '));
    EXPECT_TRUE(color::verified_profile(temp.path(), id).ok());
    write_file(metadata, text + std::string(16385 - text.size(), ' '));
    EXPECT_EQ(color::verified_profile(temp.path(), id).error(),
              "The managed ICC profile metadata is damaged. Import the original profile again.");
}

}  // namespace
