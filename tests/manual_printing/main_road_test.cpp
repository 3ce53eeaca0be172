// The main road of a manual print, command by command as the front end takes it: a new preset for
// a printer, its driver settings, a 2-page PDF inspected and printed twice, the job in the history.
#include <gtest/gtest.h>

#include <regex>

#include "support/manual_session.hpp"
#include "support/plain_writer.hpp"

namespace {

using manual::Json;

// Takes one session through preset, driver settings, inspection, print and history, passing the
// identifier from the first answer to the later commands. Answers are kept and compared with the
// final application state, so the commands must agree on what a preset and a job look like. The
// second test prints the same arguments twice, first while another writer holds the file and then
// after it has closed.
constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in", "copies": "1"}})";

TEST(MainRoad, PresetSettingsInspectionPrintAndHistory) {
    manual::Session session({settings_ok});
    const auto pdf = session.home() / "two-pages.pdf";
    manual::write_pdf(pdf, 2, 100, 150);
    // Counted before printing, because the queue's documents need not start at zero.
    const std::size_t documents_before = manual::received_documents("photo").size();

    const Json created = session.new_preset("Photo 6x8", "photo");
    const std::string id = created.at("id");
    EXPECT_TRUE(std::regex_match(id, std::regex("preset-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+")));
    EXPECT_EQ(created.at("settingsReady"), false);
    EXPECT_TRUE(created.at("summary").is_null());
    EXPECT_EQ(created.at("printerName"), "photo");
    // Creating a preset also selects it.
    EXPECT_EQ(session.saved_state().at("selectedPresetId"), id);

    const Json settings = session.ok("open_print_settings", {{"presetId", id}});
    EXPECT_EQ(settings.at("saved"), true);
    const Json& preset = settings.at("preset");
    EXPECT_EQ(preset.at("settingsReady"), true);
    // The paper is 6 x 8 inches: 6 * 25.4 = 152.4 mm and 8 * 25.4 = 203.2 mm.
    EXPECT_EQ(preset.at("summary"),
              Json::parse(R"({"paperName": "6x8", "paperWidthMm": 152.4, "paperHeightMm": 203.2,
                              "orientation": "portrait", "copies": 1, "printerName": "photo",
                              "colorMode": "color"})"));
    // The driver settings live in a file of their own, and state.json refers to it by name without
    // the extension.
    const std::string snapshot = session.saved_state().at("presets").at(0).at("snapshotId");
    EXPECT_EQ(session.snapshot_files(), std::vector<std::string>{snapshot + ".plist"});

    const Json document =
        session.ok("inspect_document", {{"filePath", pdf.string()}, {"presetId", id}});
    EXPECT_EQ(document.at("format"), "PDF");
    EXPECT_EQ(document.at("pageCount"), 2);
    ASSERT_EQ(document.at("pages").size(), 2u);
    for (const Json& page : document.at("pages")) {
        // PDF measures in points, and 100 mm is about 283.46 of them, so the conversion may leave
        // a small rounding error.
        EXPECT_NEAR(page.at("widthMm").get<double>(), 100, 0.01);
        EXPECT_NEAR(page.at("heightMm").get<double>(), 150, 0.01);
    }
    EXPECT_EQ(document.at("fits"), true);

    // The count given here takes precedence over the "1" in the saved driver settings.
    const Json job =
        session.ok("print_file", {{"filePath", pdf.string()}, {"presetId", id}, {"copies", 2}});
    EXPECT_EQ(job.at("status"), "submitted");
    EXPECT_EQ(job.at("copies"), 2);
    EXPECT_EQ(job.at("source"), "manual");
    const auto documents = manual::received_documents("photo");
    ASSERT_EQ(documents.size(), documents_before + 1);
    // 2 pages * 2 copies = 4 pages in a single document: the copies are written into the document
    // itself, not sent as separate jobs.
    EXPECT_EQ(manual::page_count(documents.back()), 4);

    const Json state = session.ok("get_app_state", Json::object());
    ASSERT_FALSE(state.at("jobs").empty());
    // The newest job comes first, and it equals the answer of print_file field by field.
    EXPECT_EQ(state.at("jobs").at(0), job);
    EXPECT_EQ(state.at("selectedPresetId"), id);
    EXPECT_EQ(state.at("presets").at(0), preset);
}

// A program that merely has the artwork open for writing (a download in progress) takes no lock;
// the print is refused and recorded as failed until it lets go. A backslash is part of a name.
TEST(MainRoad, AnArtworkStillOpenForWritingIsNotPrinted) {
    manual::Session session({settings_ok});
    const auto pdf = session.home() / "odd\\name.pdf";
    manual::write_pdf(pdf, 1, 100, 150);
    const std::string id = session.new_preset("Photo 6x8", "photo").at("id");
    session.ok("open_print_settings", {{"presetId", id}});
    const Json arguments = {{"filePath", pdf.string()}, {"presetId", id}};
    const std::size_t documents_before = manual::received_documents("photo").size();
    {
        testing_support::PlainWriter download(pdf);
        EXPECT_EQ(session.error("print_file", arguments),
                  "Artwork is unavailable or still being written: Resource temporarily "
                  "unavailable (os error 11)");
    }
    // The refused print still leaves an entry at the front of the history.
    const Json failed = session.ok("get_app_state", Json::object()).at("jobs").at(0);
    EXPECT_EQ(failed.at("status"), "failed");
    EXPECT_EQ(failed.at("fileName"), "odd\\name.pdf");
    EXPECT_EQ(manual::received_documents("photo").size(), documents_before);

    // The same arguments now succeed, so the refusal left nothing behind that blocks a retry.
    const Json job = session.ok("print_file", arguments);
    EXPECT_EQ(job.at("status"), "submitted");
    EXPECT_EQ(job.at("fileName"), "odd\\name.pdf");
}

}  // namespace
