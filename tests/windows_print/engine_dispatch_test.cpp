// The engine's fixed order of preparation: requests with faults at several steps, and the text of
// the earliest step is the one answered.
#include <functional>
#include <string>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"

namespace {

// Passes every call on to the real spooler and counts the printers it opens.
class CountingSpooler final : public platform::Spooler {
  public:
    explicit CountingSpooler(platform::Spooler& real) : real_(real) {}
    int opened = 0;

    Result<std::size_t> printers_size() override { return real_.printers_size(); }
    Result<std::vector<platform::PrinterInfo>> printers(std::size_t size) override {
        return real_.printers(size);
    }
    Result<std::unique_ptr<platform::PrinterHandle>> open(const std::string& name) override {
        ++opened;
        return real_.open(name);
    }
    std::unique_ptr<platform::DeviceContext> create_dc(
        const std::string& name, std::span<const std::uint8_t> settings) override {
        return real_.create_dc(name, settings);
    }

  private:
    platform::Spooler& real_;
};

class EngineDispatch : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        solid_pdf::write(pdf, {{100, 150, 220, 30, 30}});
        std::ofstream(folder / "damaged.plist") << "{\"version\":1}";
        std::ofstream(folder / "garbage.icc") << "not a profile at all, just text of some length";
    }

    const std::filesystem::path pdf = folder / "page.pdf";
    CountingSpooler counting{*spooler};
    windows_print::EngineServices counted{counting, sinks};
};

using Change = std::function<void(native::HelperRequest&)>;

Change all(std::vector<Change> changes) {
    return [changes](native::HelperRequest& request) {
        for (const Change& change : changes)
            change(request);
    };
}

void wrong_identity(native::HelperRequest& r) {
    r.printer_id = windows_print::printer_id("office");
}
void unknown_printer(native::HelperRequest& r) {
    r.printer_name = "nobody";
    r.printer_id = windows_print::printer_id("nobody");
}
void no_ticket(native::HelperRequest& r) {
    r.snapshot_path += ".missing";
}
void damaged_ticket(native::HelperRequest& r) {
    r.snapshot_path = (std::filesystem::path(r.snapshot_path).parent_path() / "damaged.plist");
}
void missing_file(native::HelperRequest& r) {
    r.file_path = "/nonexistent/artwork.pdf";
}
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

TEST_F(EngineDispatch, TheEarliestFailingStepDecides) {
    const std::string identity = "The Windows printer identity does not match this preset.";
    const std::string missing =
        "The artwork file is unavailable: No such file or directory (os error 2)";
    struct Case {
        std::string operation;
        Change change;
        std::string expected;
        int printers_opened;
    };
    const Case cases[] = {
        {"print", all({unknown_printer, wrong_identity, no_ticket, missing_file, no_copies}),
         identity, 0},
        {"settings", wrong_identity, identity, 0},
        {"print", all({unknown_printer, no_ticket, missing_file}),
         "The printer or class does not exist. (0x00000406)", 1},
        {"preview", all({no_ticket, missing_file, no_output_path}),
         "Save Printer settings before output.", 1},
        {"thumbnail", no_ticket, "Save Printer settings before output.", 1},
        {"print", no_ticket, "Save Printer settings before output.", 1},
        {"inspect", all({damaged_ticket, missing_file}),
         "This snapshot is not a Windows driver ticket. Save Printer settings again.", 1},
        {"print", all({missing_file, black_point, no_copies}), missing, 1},
        {"inspect", black_point,
         "Windows ICM does not support explicit black point compensation. Disable it in this "
         "preset.",
         1},
        {"print", all({application_without_profile, no_copies}), "ICC profile missing.", 1},
        {"preview", all({unopenable_profile, no_output_path}),
         "Windows Color Management could not open this ICC profile.", 1},
        {"preview", no_output_path, "Preview output path missing.", 1},
        {"thumbnail", no_output_path, "Preview output path missing.", 1},
        {"print", no_copies, "Choose 1–99 copies.", 1},
        {"Print", missing_file, missing, 1},
        {"Print", no_output_path, "Unsupported Windows operation: Print.", 1},
    };
    for (const Case& c : cases) {
        auto request = request_for(test_printers::photo, pdf);
        request.output_path = (folder / "out.png").string();
        save_ticket(request);
        c.change(request);
        SCOPED_TRACE(c.operation + " → " + c.expected);
        counting.opened = 0;
        auto payload = native::to_json(request);
        ASSERT_TRUE(payload) << payload.error();
        const auto reply = windows_print::run(counted, "", c.operation, *payload);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.expected);
        EXPECT_EQ(counting.opened, c.printers_opened);
        EXPECT_TRUE(dialog->asked.empty());
        EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
    }
}

TEST_F(EngineDispatch, APayloadThatIsNoRequestFailsWithTheReadersText) {
    const auto reply = windows_print::run(counted, "", "inspect", json::Tree{{"printerId", "x"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "missing field `printerName`");
    EXPECT_EQ(counting.opened, 0);
}

}  // namespace
