// The engine request of a stored preset: the saved ticket, the strict and lenient forms, the
// printer name check and the fields copied from the preset.
#include "main/commands/request_builder.hpp"

#include <gtest/gtest.h>

#include "state/ids.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

// Holds a preset, its ticket file and a printer that agree with one another, so that an unchanged
// fixture builds a strict request. Each test spoils one part and then calls build, which reads the
// members as they stand at that moment.
class RequestFor : public testing::Test {
  protected:
    // One test also calls this by hand between its cases, so it must restore whatever those cases
    // change. It does not touch the printer or the colour settings; a change to those lasts until
    // the test ends.
    void SetUp() override {
        stored.preset.id = "preset-1";
        stored.preset.name = "Photo 6x8";
        stored.preset.printer_id = "win-photo";
        stored.preset.printer_name = "photo";
        stored.preset.scale_percent = 98.5;
        stored.preset.offset_x_mm = 1.5;
        stored.preset.offset_y_mm = -2;
        stored.preset.png_dpi = 300;
        stored.preset.calibration_crop = true;
        stored.preset.settings_ready = true;
        stored.snapshot_id = "snapshot-1";
        testing_support::write_file(ticket_path(), "{}");
    }
    // Uses the fixed id rather than the preset's snapshot_id, so it still names the file after a
    // case has cleared that field.
    std::filesystem::path ticket_path() const {
        return state::snapshot_path(data.path(), "snapshot-1");
    }
    Result<native::HelperRequest> build(bool strict,
                                        std::optional<std::filesystem::path> artwork = {}) {
        return app::request_for(data.path(), stored, printer, artwork, strict);
    }

    TempFolder data;
    state::StoredPreset stored;
    // The id and name must equal the preset's printer_id and printer_name set above, or the
    // request is refused.
    native::Printer printer{"win-photo", "photo", "idle", {}};
};

// The fixture sets calibration_crop, and the request must then allow paper clipping without
// accepting margin clipping; the two flags are separate. Output path and copies stay unset.
TEST_F(RequestFor, PointsAtTheSavedTicketAndCopiesThePreset) {
    const auto request = build(true, std::filesystem::path("/art/a.pdf"));
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->snapshot_path, ticket_path().string());
    EXPECT_EQ(request->file_path, "/art/a.pdf");
    EXPECT_EQ(request->printer_name, "photo");
    EXPECT_EQ(request->printer_id, "win-photo");
    EXPECT_EQ(request->scale_percent, 98.5);
    EXPECT_EQ(request->offset_x_mm, 1.5);
    EXPECT_EQ(request->offset_y_mm, -2);
    EXPECT_EQ(request->png_dpi, 300);
    EXPECT_TRUE(request->allow_paper_clipping);
    EXPECT_FALSE(request->accept_margin_clipping);
    EXPECT_FALSE(request->output_path);
    EXPECT_FALSE(request->copies);
    EXPECT_EQ(request->color_management.mode, color::ColorMode::Printer);
}

// A ticket counts only if the preset is marked ready, has a snapshot id and has a regular file at
// the ticket path. Each case breaks one of these, and the first shows that an existing file does
// not make up for the missing ready mark.
TEST_F(RequestFor, WithoutATicketOnlyTheLenientFormGoesAhead) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"settings not ready (the ticket file exists)",
         [&] { stored.preset.settings_ready = false; }},
        {"no snapshot id", [&] { stored.snapshot_id.reset(); }},
        {"no ticket file", [&] { std::filesystem::remove(ticket_path()); }},
        {"a folder in the ticket's place",
         [&] {
             std::filesystem::remove(ticket_path());
             std::filesystem::create_directory(ticket_path());
         }},
    };
    for (const Case& each : cases) {
        // Puts back the ready mark and the snapshot id, so that a case does not fail merely
        // because of the one before it.
        SetUp();
        std::filesystem::remove_all(ticket_path());
        testing_support::write_file(ticket_path(), "{}");
        each.change();

        const auto strict = build(true);
        ASSERT_FALSE(strict) << each.name;
        EXPECT_EQ(strict.error(),
                  "Save Print Settings for this preset before previewing or printing.")
            << each.name;
        const auto lenient = build(false);
        ASSERT_TRUE(lenient) << each.name << ": " << lenient.error();
        // Without a ticket the path is made from the preset's id, here "preset-1", so the lenient
        // request still names a ticket path although no ticket was saved.
        EXPECT_EQ(lenient->snapshot_path,
                  (data / "snapshots" / "unconfigured-preset-1.plist").string())
            << each.name;
        EXPECT_FALSE(lenient->file_path) << each.name;
    }
}

// The ticket is moved away and a link left in its place. The request must carry the link's own
// path, not the path of the file it leads to.
TEST_F(RequestFor, ALinkToTheTicketCounts) {
    const auto target = data / "elsewhere.plist";
    std::filesystem::rename(ticket_path(), target);
    std::filesystem::create_symlink(target, ticket_path());
    const auto request = build(true);
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->snapshot_path, ticket_path().string());
}

// Only the capital letter differs and the id still matches, so names are compared exactly. The
// lenient form is used to show that this check is not relaxed by it.
TEST_F(RequestFor, RefusesAPrinterWhoseNameChanged) {
    printer.name = "Photo";
    const auto request = build(false);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(),
              "This printer queue has changed. Edit and save the preset, then save Print Settings "
              "again.");
}

// Application-managed colour without a profile stops a strict request. The lenient one falls back
// to printer-managed colour, so its mode differs from the one stored in the preset.
TEST_F(RequestFor, ColourSetupIsStrictOnlyForOutput) {
    stored.preset.color_management.mode = color::ColorMode::Application;
    const auto strict = build(true);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error(), "Choose an ICC profile for application-managed color.");
    const auto lenient = build(false);
    ASSERT_TRUE(lenient) << lenient.error();
    EXPECT_EQ(lenient->color_management.mode, color::ColorMode::Printer);
    EXPECT_FALSE(lenient->color_management.profile_path);
}

// The two invalid bytes before the hyphen give one replacement character each, while the cut-off
// two-byte sequence after it gives a single one: three in all.
TEST_F(RequestFor, AnArtworkPathThatIsNotUnicodeIsReplaced) {
    const auto request = build(true, std::filesystem::path("/art/\xff\xfe-\xe2\x82.pdf"));
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(request->file_path, "/art/\xEF\xBF\xBD\xEF\xBF\xBD-\xEF\xBF\xBD.pdf");
}

}  // namespace
