// Prints that are refused before anything reaches the print system: the scheduler then holds no
// job of this process; and the failures once the document has started, which cancel its job.
#include <string>

#include "engine_fixture.hpp"
#include "solid_pdf.hpp"
#include "support_imaging_fixtures.hpp"

namespace {

// The leading space joins this to the stage message in front of it. The last test compares the
// whole text exactly, so both the space and the wording count.
constexpr const char* incomplete =
    " Submission may be incomplete. Check the Windows print queue before retrying; do not "
    "automatically resubmit.";

// GoogleTest builds a new fixture for each test, so the input files are written afresh every time.
// The paths below use folder from the base class, which is constructed before them.
class SubmitRefusal : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        solid_pdf::write(page_pdf, {{100, 150, 220, 30, 30}});
        // 150 × 200 mm is on the 152.4 × 203.2 mm sheet but over its 3.175 mm margins.
        solid_pdf::write(margin_pdf, {{150, 200, 220, 30, 30}});
        solid_pdf::write(a4_pdf, {{210, 297, 220, 30, 30}});
        write_cut_jpeg();
    }

    // 600 × 900 pixels at 300 DPI, its second half missing.
    void write_cut_jpeg() const {
        imaging_fixtures::JpegSpec spec(600, 900, 3, [](std::uint32_t y) {
            std::vector<std::uint8_t> row;
            for (std::uint32_t x = 0; x < 600; ++x)
                row.insert(row.end(),
                           {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90});
            return row;
        });
        // 600 / 300 by 900 / 300 gives 2 × 3 inches, or 50.8 × 76.2 mm. That fits inside the
        // sheet, so the refusal comes from the missing data and not from the size.
        spec.density_dpi = 300;
        imaging_fixtures::write_jpeg(cut_jpeg, spec);
        // The cut is by bytes, not by rows: the headers at the start survive, so the damage shows
        // only once the pixel data is decoded.
        std::filesystem::resize_file(cut_jpeg, std::filesystem::file_size(cut_jpeg) / 2);
    }

    const std::filesystem::path page_pdf = folder / "page.pdf";
    const std::filesystem::path margin_pdf = folder / "margins.pdf";
    const std::filesystem::path a4_pdf = folder / "a4.pdf";
    const std::filesystem::path cut_jpeg = folder / "cut.jpg";
};

TEST_F(SubmitRefusal, NothingReachesTheSchedulerBeforeTheDocumentStarts) {
    const std::string icc = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    struct Case {
        std::string what;
        std::function<void(native::HelperRequest&)> change;
        scripted::Step failing;
        std::string expected;
    };
    // 0 and 100 are the nearest values outside 1–99. The A4 page, 210 × 297 mm, is larger than the
    // 152.4 × 203.2 mm sheet, while 150 × 200 mm fits the sheet but not the 146.05 × 196.85 mm
    // left between its margins.
    const Case cases[] = {
        {"no copies", [](auto& r) { r.copies = 0; }, scripted::Step::none, "Choose 1–99 copies."},
        {"100 copies", [](auto& r) { r.copies = 100; }, scripted::Step::none,
         "Choose 1–99 copies."},
        {"larger than the sheet", [&](auto& r) { r.file_path = a4_pdf.string(); },
         scripted::Step::none,
         "Artwork exceeds the selected paper size at this scale. No job was sent."},
        {"into the margins", [&](auto& r) { r.file_path = margin_pdf.string(); },
         scripted::Step::none,
         "Artwork enters the printer margins. Review and explicitly accept clipping before "
         "sending."},
        {"application colour, driver correction on",
         [&](auto& r) {
             r.color_management.mode = color::ColorMode::Application;
             r.color_management.profile_path = icc;
         },
         scripted::Step::none, "Complete Windows ICC setup before printing."},
        {"a driver that cannot turn ICM off",
         [&](auto& r) {
             r.color_management.mode = color::ColorMode::Application;
             r.color_management.profile_path = icc;
             // With this flag set the request passes the setup check that stops the previous
             // colour case and gets as far as the icm_off step, which is scripted to fail.
             r.color_management.driver_color_management_disabled = true;
         },
         scripted::Step::icm_off,
         "The driver cannot disable Windows ICM. Application color output is blocked to avoid "
         "double correction."},
        {"a JPEG cut short", [&](auto& r) { r.file_path = cut_jpeg.string(); },
         scripted::Step::none, "Premature end of JPEG file (0x88982F60)"},
        {"a queue that rejects jobs",
         [](auto& r) {
             // The id is derived from the name, so both have to change together to point the
             // request at another queue.
             r.printer_name = test_printers::rejecting;
             r.printer_id = windows_print::printer_id(test_printers::rejecting);
         },
         scripted::Step::none,
         "Windows did not accept the print document. Check the queue before retrying."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto request = request_for(test_printers::photo, page_pdf);
        c.change(request);
        // Follows c.change because the file name contains the printer name, which a case may have
        // replaced.
        request.snapshot_path = (folder / (request.printer_name + ".plist")).string();
        save_ticket(request);
        // Assigning the whole script leaves nothing of the previous case's settings behind.
        sinks.script = {.failing = c.failing};
        const auto before = received::jobs(request.printer_name);
        const auto reply = run("print", request);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.expected);
        EXPECT_EQ(received::jobs(request.printer_name).size(), before.size());
        EXPECT_EQ(sinks.script.aborts, 0);
    }
}

// The same file is refused in the test above; only accept_margin_clipping differs, so that flag
// alone decides.
TEST_F(SubmitRefusal, ClippingThatWasAcceptedIsPrinted) {
    auto request = request_for(test_printers::photo, margin_pdf);
    request.accept_margin_clipping = true;
    save_ticket(request);
    const auto reply = run("print", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ((*reply)["submitted"], true);
}

// Two pages in two copies give four pages to print, enough for start_page to fail on its second
// call and end_page on its third.
TEST_F(SubmitRefusal, AFailureInsideTheDocumentCancelsItsJob) {
    struct Case {
        scripted::Step failing;
        int call;
        std::string text;
    };
    // clang-format off
    const Case cases[] = {
        {scripted::Step::start_page, 2, "The printer failed to start a page."},
        {scripted::Step::stretch_dib_bits, 1, "The printer could not render the page."},
        {scripted::Step::end_page, 3, "The printer failed to end a page."},
        {scripted::Step::end_doc, 1, "Windows did not confirm the final spool submission."},
    };
    // clang-format on
    const auto pdf = folder / "two.pdf";
    solid_pdf::write(pdf, {{100, 150, 220, 30, 30}, {100, 150, 30, 30, 220}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto request = request_for(test_printers::photo, pdf);
        request.copies = 2;
        save_ticket(request);
        sinks.script = {.failing = c.failing, .failing_call = c.call};
        const auto before = received::jobs(test_printers::photo);
        const auto reply = run("print", request);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.text + incomplete);
        EXPECT_EQ(sinks.script.aborts, 1);
        const auto after = received::jobs(test_printers::photo);
        // A cancelled job stays in the scheduler's list, so one more is expected. The ASSERT also
        // keeps back() from being called on an empty list.
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back().state, "canceled");
    }
}

}  // namespace
