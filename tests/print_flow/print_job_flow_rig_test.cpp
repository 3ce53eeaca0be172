// print_file end to end on the test printers: a saved state with settings-ready presets whose
// tickets the engine's ticket code made, the real engine, and what the scheduler received.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "assistant/preset_signature.hpp"
#include "calibration/digest.hpp"
#include "flow_fixtures.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "platform/png_codec.hpp"
#include "rig_tickets.hpp"
#include "support/await_task.hpp"
#include "support/received_jobs.hpp"
#include "windows_print/solid_pdf.hpp"
#include "windows_print/windows_engine.hpp"

namespace {

using flow_fixtures::saved_jobs;
using flow_fixtures::spool_files;

struct Colour {
    int r, g, b;
};

// Each test runs against its own temporary data folder: SetUp puts the saved state and the two
// tickets there, then starts a backend on it. print() drives print_file with the real engine on
// the CUPS spooler. The helpers then compare three views of one print: the answered job, the
// document the queue received and the job in the saved state.
class PrintOnTestPrinters : public testing::Test {
  protected:
    void SetUp() override {
        received::use_rig();
        // The fixture is copied into the temporary folder rather than used in place, so the jobs
        // that prints save do not change the file in the source tree.
        const auto fixture = std::filesystem::path(std::getenv("CORVANTA_SOURCE_DIR")) / "tests" /
                             "print_flow" / "fixtures" / "state-v1-test-printers.json";
        std::filesystem::copy_file(fixture, data / "state.json");
        // Tickets are written where snapshot_path puts the ids "snapshot-photo" and
        // "snapshot-rejecting", one for each queue the tests print to, so the presets are ready
        // without a settings dialog.
        rig_tickets::save_default_ticket(*spooler, "photo",
                                         state::snapshot_path(data.path(), "snapshot-photo"));
        rig_tickets::save_default_ticket(*spooler, "rejecting",
                                         state::snapshot_path(data.path(), "snapshot-rejecting"));
        // The backend starts last, when the state and both tickets are already in its folder.
        backend = flow_fixtures::start_backend(data.path());
    }

    // Blocks the test until print_file has finished. An engine is built for each call, but the
    // spooler, run time and backend are the fixture's, so prints of one test share state.
    Result<state::Job> print(app::PrintArguments arguments) {
        app::PrintApplication application;
        application.bridge = native::Bridge{
            runtime, windows_print::windows_engine(spooler, platform::cups_document_sinks())};
        // A calibration trial is refused while a job source is running. Idle sources let the stale
        // trials below get as far as the signature and digest checks.
        application.job_sources = std::make_shared<flow_fixtures::IdleSources>();
        return testing_support::await_task(
            *runtime, app::print_file(application, backend, std::move(arguments)));
    }
    // Copies and calibration stay unset here; a test that needs them sets them on the returned
    // value.
    app::PrintArguments arguments(const std::filesystem::path& file,
                                  std::string preset_id = "preset-photo") {
        app::PrintArguments arguments;
        arguments.file_path = file.string();
        arguments.preset_id = std::move(preset_id);
        return arguments;
    }

    // The one job this print added on the queue, checked to be a one-page document of the
    // queue's 6x8 in sheet with the artwork's colour in its middle.
    void expect_received_sheet(std::size_t jobs_before, Colour colour) {
        const auto jobs = received::jobs("photo");
        // The queue can hold jobs from earlier tests, so the check is on growth: jobs_before must
        // be read before the print. Passing it also means the list has a last entry for the lines
        // below to read.
        ASSERT_EQ(jobs.size(), jobs_before + 1);
        EXPECT_EQ(jobs.back().name, "CORVANTA Print");
        const auto document = received::document(jobs.back().id);
        const auto sizes = received::page_sizes(document);
        ASSERT_EQ(sizes.size(), 1u);
        // Page sizes are in points, 72 to the inch: 6 × 72 = 432 wide and 8 × 72 = 576 high.
        EXPECT_NEAR(sizes[0].width_pt, 432, 0.01);
        EXPECT_NEAR(sizes[0].height_pt, 576, 0.01);
        const auto pages = received::render(document, 30, 1, 1, data.path());
        const std::uint8_t* middle = pages[0].at(pages[0].width / 2, pages[0].height / 2);
        // Rendered pixels are in blue, green, red order, so index 2 is compared with r. The
        // tolerance of 40 absorbs colour conversion but still tells red from blue: for {220, 30,
        // 30}, red must be at least 180 and blue at most 70.
        EXPECT_NEAR(middle[2], colour.r, 40);
        EXPECT_NEAR(middle[1], colour.g, 40);
        EXPECT_NEAR(middle[0], colour.b, 40);
    }

    // Comparing the compact JSON covers every field that is serialised, in one check. The newest
    // job is first in the saved list, so front() is the one just printed.
    void expect_saved_as_answered(const state::Job& job) {
        const auto jobs = saved_jobs(data.path());
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(json::to_compact(jobs.front()), json::to_compact(job));
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the backend
    // that works in it.
    testing_support::TempFolder data;
    // The same spooler makes the tickets in SetUp and serves the engine in print().
    std::shared_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(2, 4);
    std::shared_ptr<app::Backend> backend;
};

TEST_F(PrintOnTestPrinters, APdfIsSubmittedFromItsSpoolCopy) {
    const auto pdf = data / "art" / "red.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    // The last three numbers are the red, green and blue of the fill, which expect_received_sheet
    // looks for below.
    solid_pdf::write(pdf, {{100, 150, 220, 30, 30}});
    const std::size_t before = received::jobs("photo").size();

    const auto job = print(arguments(pdf));
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->status, "submitted");
    EXPECT_EQ(job->message,
              "Accepted by the system print queue. Physical printing is not confirmed.");
    // No number of copies was asked for, so this one comes from the preset.
    EXPECT_EQ(job->copies, 1u);
    EXPECT_EQ(job->file_name, "red.pdf");
    expect_received_sheet(before, {220, 30, 30});
    EXPECT_EQ(spool_files(data.path()), 0u);
    expect_saved_as_answered(*job);
}

TEST_F(PrintOnTestPrinters, APngIsSubmittedFromItsSpoolCopy) {
    // 600 × 900 pixels at 300 DPI: 50.8 × 76.2 mm of blue.
    std::vector<std::uint8_t> bgra(600 * 900 * 4);
    // Four bytes make a pixel, in the order blue, green, red, alpha. 200, 40, 30, 255 is therefore
    // the opaque Colour {30, 40, 200} expected below.
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = 200;
        bgra[i + 1] = 40;
        bgra[i + 2] = 30;
        bgra[i + 3] = 255;
    }
    const auto png = platform::png_encode_bgra(bgra, 600, 900, {300, 6, true});
    ASSERT_TRUE(png) << png.error();
    // The upper-case extension checks that a PNG is recognised whatever the case, and that the job
    // keeps the file name as it was written.
    const auto file = data / "art" / "blue.PNG";
    std::filesystem::create_directories(file.parent_path());
    testing_support::write_file(file, std::string(png->begin(), png->end()));
    const std::size_t before = received::jobs("photo").size();

    auto asked = arguments(file);
    asked.copies = 1;
    const auto job = print(asked);
    ASSERT_TRUE(job) << job.error();
    EXPECT_EQ(job->status, "submitted");
    EXPECT_EQ(job->file_name, "blue.PNG");
    expect_received_sheet(before, {30, 40, 200});
    EXPECT_EQ(spool_files(data.path()), 0u);
    expect_saved_as_answered(*job);
}

// The refusal is a definite one, so the job ends "failed" rather than "uncertain" and its spool
// copy is removed.
TEST_F(PrintOnTestPrinters, AQueueThatRejectsTheDocumentFailsTheJob) {
    const auto pdf = data / "art" / "red.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    solid_pdf::write(pdf, {{100, 150, 220, 30, 30}});
    const auto job = print(arguments(pdf, "preset-rejecting"));
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error(),
              "Windows did not accept the print document. Check the queue before retrying.");
    const auto jobs = saved_jobs(data.path());
    EXPECT_EQ(jobs.front().status, "failed");
    EXPECT_EQ(jobs.front().message, job.error());
    EXPECT_EQ(spool_files(data.path()), 0u);
}

TEST_F(PrintOnTestPrinters, AStaleTrialIsRefusedBeforeAnythingIsPrinted) {
    const auto pdf = data / "art" / "template.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    solid_pdf::write(pdf, {{100, 150, 220, 30, 30}});
    auto loaded = state::load_state(data.path());
    ASSERT_TRUE(loaded) << loaded.error();
    // The signature in the second case is computed from the preset as stored in the data folder,
    // so it matches and leaves the digest as the only thing wrong.
    const state::StoredPreset source = **loaded->preset("preset-photo");
    const std::size_t before = received::jobs("photo").size();

    // Each case spoils one of the two values and keeps the other right, so the error text shows
    // which check refused the trial.
    struct Case {
        const char* name;
        std::string signature;
        std::string digest;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"wrong signature", std::string(64, '0'), calibration::digest(pdf).value(), "The source preset changed. Close calibration and start again with its new settings."},
        {"wrong digest", assistant::preset_signature(source), platform::sha256_hex("another"), "The template changed after preview. Prepare a fresh preview before printing."},
    };
    // clang-format on
    for (const Case& each : cases) {
        auto asked = arguments(pdf);
        asked.calibration =
            calibration::Trial{calibration::Adjustment{99, 0.5, -0.5}, each.signature, each.digest};
        const auto job = print(asked);
        ASSERT_FALSE(job) << each.name;
        EXPECT_EQ(job.error(), each.expected) << each.name;
    }
    // Checked once after both cases: neither may have added a job to the real queue.
    EXPECT_EQ(received::jobs("photo").size(), before);
    EXPECT_EQ(spool_files(data.path()), 0u);
}

}  // namespace
