// inspect_document through the test host: the engine's measurements, the file checks before the
// engine runs, and the one colour warning of a preset whose application colour setup printing
// could not use.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/manual_session.hpp"

namespace {

using manual::Json;

// Compares the warnings of inspect_document between two presets, or for one preset before and
// after its profile file changes. The engine's own warnings serve as the baseline, so the tests
// need not know them and check just the colour warning appended at the end. Refused files, names
// and identifiers are compared as a whole answer holding nothing but the error text.
constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";

// The reason must bring its own full stop, since the next sentence follows it directly.
std::string color_warning(const std::string& reason) {
    return "ICC setup is incomplete: " + reason +
           " Printing and converted previews are unavailable until this is resolved.";
}

class Inspect : public testing::Test {
  protected:
    void SetUp() override { manual::write_pdf(pdf, 1, 100, 150); }
    Json inspect(const std::string& preset_id, const std::filesystem::path& file) {
        return session.call("inspect_document",
                            {{"filePath", file.string()}, {"presetId", preset_id}});
    }
    // An error answer is reported by the EXPECT and then yields an empty list, because the value()
    // defaults avoid a throw on the absent keys.
    std::vector<std::string> warnings(const std::string& preset_id) {
        const Json answer = inspect(preset_id, pdf);
        EXPECT_TRUE(answer.contains("ok")) << answer.dump();
        return answer.value("ok", Json::object()).value("warnings", std::vector<std::string>{});
    }

    manual::Session session{{settings_ok}};
    std::filesystem::path pdf = session.home() / "artwork.pdf";
};

TEST_F(Inspect, ApplicationColourWithoutAProfileAddsOneWarningAtTheEnd) {
    const std::string printer_mode = session.new_preset("Printer", "photo").at("id");
    const Json application{{"mode", "application"}};
    const std::string application_mode =
        session.new_preset("Application", "photo", {{"colorManagement", application}}).at("id");

    // Both presets use the same queue and file, so the colour mode is what separates the two
    // lists.
    const auto engine_warnings = warnings(printer_mode);
    auto expected = engine_warnings;
    expected.push_back(color_warning("Choose an ICC profile for application-managed color."));
    EXPECT_EQ(warnings(application_mode), expected);
}

TEST_F(Inspect, AManagedProfileChangedAfterImportWarnsInsteadOfFailing) {
    const std::string profile = manual::store_srgb_profile(session.data());
    Json color{{"mode", "application"}, {"profileId", profile}};
    // The preset gets its driver settings and then driverColorManagementDisabled before the
    // baseline is taken, so the damaged file is the one thing that changes between the two
    // inspections.
    Json preset = session.new_preset("Managed", "photo", {{"colorManagement", color}});
    session.ok("open_print_settings", {{"presetId", preset.at("id")}});
    color["driverColorManagementDisabled"] = true;
    // The answer to new_preset carries these extra keys, which are not part of the form that
    // save_preset is given.
    for (const char* key : {"printerName", "settingsReady", "summary"})
        preset.erase(key);
    preset["colorManagement"] = color;
    session.ok("save_preset", {{"preset", preset}});
    const auto engine_warnings = warnings(preset.at("id"));

    const auto icc = session.data() / "color-profiles" / (profile + ".icc");
    // Opening with both in and out keeps the existing content; out alone would truncate the
    // profile.
    std::fstream file(icc, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(-1, std::ios::end);
    const char last = static_cast<char>(file.get());
    // Reading moved the shared file position past the last byte, and a stream needs a seek between
    // a read and a write.
    file.seekp(-1, std::ios::end);
    // Flips the lowest bit, so 0x00 would become 0x01. The length stays the same, and only a check
    // of the content can notice the change.
    file.put(static_cast<char>(last ^ 0x01));
    // Closing flushes the byte to disk before the next command reads the profile.
    file.close();

    auto expected = engine_warnings;
    expected.push_back(color_warning(
        "The managed ICC profile has changed or is damaged. Import the original profile again "
        "before printing."));
    EXPECT_EQ(warnings(preset.at("id")), expected);
}

TEST_F(Inspect, APresetWithoutSavedSettingsIsMeasured) {
    const std::string id = session.new_preset("Unset", "photo").at("id");
    const Json answer = inspect(id, pdf);
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"].at("pageCount"), 1);
    // Missing driver settings must not show up as a warning; the search is case-sensitive.
    for (const Json& warning : answer["ok"].at("warnings"))
        EXPECT_EQ(warning.get<std::string>().find("Settings"), std::string::npos) << warning;
}

TEST_F(Inspect, TheFileIsCheckedBeforeTheEngineRuns) {
    const std::string id = session.new_preset("Photo", "photo").at("id");
    // The folder carries an accepted extension, so a check of the name alone would let it through.
    const auto folder = session.home() / "folder.pdf";
    std::filesystem::create_directories(folder);
    const auto tiff = session.home() / "artwork.tif";
    testing_support::write_file(tiff, "II*");
    // Here the extension is accepted and the content is not, which shows that the leading bytes
    // are compared with the type the name claims.
    const auto fake_png = session.home() / "artwork.png";
    testing_support::write_file(fake_png, "%PDF-1.4 not a png");
    // clang-format off
    const struct {
        std::filesystem::path file;
        std::string text;
    } rows[] = {
        {"artwork.pdf", "Choose a local PDF, PNG or JPEG file using Browse."},
        {folder, "Choose a file, not a folder."},
        {tiff, "Only PDF, PNG and JPEG artwork is supported."},
        {fake_png, "This file is not a valid PNG document."},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(inspect(id, row.file), (Json{{"error", row.text}})) << row.file;
    EXPECT_EQ(inspect("a b", pdf), (Json{{"error", "Invalid preset identifier."}}));
}

// The engine names files by their real path as text, so a real name that is not UTF-8 is refused
// by every command alike, printing included.
TEST_F(Inspect, ARealNameThatIsNotUtf8IsRefusedByEveryCommand) {
    const std::string id = session.new_preset("Photo", "photo").at("id");
    session.ok("open_print_settings", {{"presetId", id}});
    // The byte 0xff cannot occur in UTF-8.
    const auto odd = session.home() / "odd-\xff";
    std::filesystem::create_directories(odd);
    manual::write_pdf(odd / "art.pdf", 1, 100, 150);
    // The link's own name is plain ASCII, so the path can travel as JSON text; the odd folder
    // appears only when the link is resolved.
    const auto link = session.home() / "linked.pdf";
    std::filesystem::create_symlink(odd / "art.pdf", link);
    const Json refused = {{"error",
                           "The artwork file is unavailable: Invalid or incomplete "
                           "multibyte or wide character (os error 84)"}};
    const Json arguments = {{"filePath", link.string()}, {"presetId", id}};
    EXPECT_EQ(session.call("inspect_document", arguments), refused);
    EXPECT_EQ(session.call("render_artwork_preview", arguments), refused);
    EXPECT_EQ(session.call("print_file", arguments), refused);
}

}  // namespace
