// The engine's fixed order of preparation: requests with faults at several steps, and the text of
// the earliest step is the one answered.
#include <functional>
#include <string>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"
#include "support/test_spooler.hpp"

namespace {

class EngineDispatch : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        counting.passes_to = spooler.get();
        solid_pdf::write(pdf, {{100, 150, 220, 30, 30}});
        // Valid JSON without the contents of a ticket, so the request fails on what the file holds
        // and not on its absence.
        std::ofstream(folder / "damaged.plist") << "{\"version\":1}";
        std::ofstream(folder / "garbage.icc") << "not a profile at all, just text of some length";
    }

    const std::filesystem::path pdf = folder / "page.pdf";
    // The real spooler, with the printers it opens counted.
    fake::Spooler counting;
    windows_print::EngineServices counted{counting, sinks};
};

using Change = std::function<void(native::HelperRequest&)>;

// Applies the changes in the listed order, so a later one wins on the same field. In the first row
// unknown_printer sets the id that fits "nobody", then wrong_identity replaces it with the one for
// "office", and name and id disagree.
Change all(std::vector<Change> changes) {
    return [changes](native::HelperRequest& request) {
        for (const Change& change : changes)
            change(request);
    };
}

void wrong_identity(native::HelperRequest& r) {
    r.printer_id = windows_print::printer_id("office");
}
// Name and id change together so that the identity check passes and the request gets as far as
// opening the printer.
void unknown_printer(native::HelperRequest& r) {
    r.printer_name = "nobody";
    r.printer_id = windows_print::printer_id("nobody");
}
void no_ticket(native::HelperRequest& r) {
    r.snapshot_path += ".missing";
}
// SetUp wrote damaged.plist beside the ticket, so the path can be derived from the request alone.
void damaged_ticket(native::HelperRequest& r) {
    r.snapshot_path = (std::filesystem::path(r.snapshot_path).parent_path() / "damaged.plist");
}
void missing_file(native::HelperRequest& r) {
    r.file_path = "/nonexistent/artwork.pdf";
}
// The profile path stays unset as well, yet the black point text is expected, which shows that
// this check comes before the one for the profile.
void black_point(native::HelperRequest& r) {
    r.color_management.mode = color::ColorMode::Application;
    r.color_management.black_point_compensation = true;
}
void application_without_profile(native::HelperRequest& r) {
    r.color_management.mode = color::ColorMode::Application;
    r.color_management.driver_color_management_disabled = true;
}
void unopenable_profile(native::HelperRequest& r) {
    application_without_profile(r);
    r.color_management.profile_path =
        (std::filesystem::path(r.snapshot_path).parent_path() / "garbage.icc").string();
}
void no_copies(native::HelperRequest& r) {
    r.copies = 0;
}
void no_output_path(native::HelperRequest& r) {
    r.output_path.reset();
}

// The rows fix this order: identity, opening the printer, ticket, artwork file, colour settings,
// and last the output path or the number of copies, depending on the operation. The unknown
// operation "Print" is refused late too: with a missing file it still answers with the file's
// error.
TEST_F(EngineDispatch, TheEarliestFailingStepDecides) {
    const std::string identity = "The Windows printer identity does not match this preset.";
    const std::string missing =
        "The artwork file is unavailable: No such file or directory (os error 2)";
    struct Case {
        std::string operation;
        Change change;
        std::string expected;
        // Zero for the identity rows alone, because name and id are compared before the spooler is
        // used; the other faults show up after one open.
        int printers_opened;
    };
    // clang-format off
    const Case cases[] = {
        {"print", all({unknown_printer, wrong_identity, no_ticket, missing_file, no_copies}), identity, 0},
        {"settings", wrong_identity, identity, 0},
        {"print", all({unknown_printer, no_ticket, missing_file}), "The printer or class does not exist. (0x00000406)", 1},
        {"preview", all({no_ticket, missing_file, no_output_path}), "Save Printer settings before output.", 1},
        {"thumbnail", no_ticket, "Save Printer settings before output.", 1},
        {"print", no_ticket, "Save Printer settings before output.", 1},
        {"inspect", all({damaged_ticket, missing_file}), "This snapshot is not a Windows driver ticket. Save Printer settings again.", 1},
        {"print", all({missing_file, black_point, no_copies}), missing, 1},
        {"inspect", black_point, "Windows ICM does not support explicit black point compensation. Disable it in this " "preset.", 1},
        {"print", all({application_without_profile, no_copies}), "ICC profile missing.", 1},
        {"preview", all({unopenable_profile, no_output_path}), "Windows Color Management could not open this ICC profile.", 1},
        {"preview", no_output_path, "Preview output path missing.", 1},
        {"thumbnail", no_output_path, "Preview output path missing.", 1},
        {"print", no_copies, "Choose 1–99 copies.", 1},
        {"Print", missing_file, missing, 1},
        {"Print", no_output_path, "Unsupported Windows operation: Print.", 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto request = request_for(test_printers::photo, pdf);
        request.output_path = (folder / "out.png").string();
        // Opens the queue through the plain spooler, so this preparation is not counted. It has to
        // run before the change, which may alter the printer name or the ticket path it works
        // with.
        save_ticket(request);
        c.change(request);
        SCOPED_TRACE(c.operation + " → " + c.expected);
        // The counter lives as long as the test, so without this reset the opens of earlier rows
        // would add up.
        counting.calls.open = 0;
        auto payload = native::to_json(request);
        ASSERT_TRUE(payload) << payload.error();
        const auto reply = windows_print::run(counted, "", c.operation, *payload);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.expected);
        EXPECT_EQ(counting.calls.open, c.printers_opened);
        // A refused request leaves no trace: no dialog was shown and no output file was begun.
        EXPECT_TRUE(dialog->asked.empty());
        EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
    }
}

TEST_F(EngineDispatch, APayloadThatIsNoRequestFailsWithTheReadersText) {
    const auto reply = windows_print::run(counted, "", "inspect", json::Tree{{"printerId", "x"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "missing field `printerName`");
    // Reading the payload fails before the printer is looked up.
    EXPECT_EQ(counting.calls.open, 0);
}

}  // namespace
