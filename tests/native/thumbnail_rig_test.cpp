// Thumbnails made by the real engine on the test printers: a preset's artwork preview and the
// printer-less sheet preview behind the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "native/records/validate_thumbnail_png.hpp"
#include "native/sheet_thumbnail_cache.hpp"
#include "native/thumbnail.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "print_flow/rig_tickets.hpp"
#include "support/await_task.hpp"
#include "support/received_jobs.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/solid_pdf.hpp"
#include "windows_print/windows_engine.hpp"

namespace {

// Counts the engine operations it passes on.
class CountingEngine final : public native::Engine {
  public:
    explicit CountingEngine(std::shared_ptr<native::Engine> engine) : engine_(std::move(engine)) {}

    Result<json::Tree> run(const std::filesystem::path& program, const std::string& operation,
                           json::Tree payload) override {
        // Counted before the call is passed on, so failed runs count too. printers() and
        // printer_identity() are forwarded without counting. The counter is atomic because the
        // runtime's threads may run operations while the test reads it.
        ++runs;
        return engine_->run(program, operation, std::move(payload));
    }
    Result<std::vector<native::Printer>> printers() override { return engine_->printers(); }
    Result<std::string> printer_identity(const std::string& name) override {
        return engine_->printer_identity(name);
    }

    std::atomic<int> runs{0};

  private:
    std::shared_ptr<native::Engine> engine_;
};

// Uses the Windows engine over the CUPS spooler and document sinks, so the tests depend on the
// printers that use_rig() sets up. The bridge gets the counting wrapper, which lets a test tell a
// rendering from a cache hit.
class RigThumbnail : public testing::Test {
  protected:
    void SetUp() override {
        received::use_rig();
        // The first number is the page width in millimetres, which the sheet test reads back from
        // the measured document.
        solid_pdf::write(pdf, {{100, 150, 220, 30, 30}});
    }

    testing_support::TempFolder root;
    std::filesystem::path pdf = root / "red.pdf";
    // Declaration order matters here: the engine is built from the spooler, and the bridge from
    // the runtime and the engine.
    std::shared_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    std::shared_ptr<CountingEngine> engine = std::make_shared<CountingEngine>(
        windows_print::windows_engine(spooler, platform::cups_document_sinks()));
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(1, 2);
    native::Bridge bridge{runtime, engine};
};

TEST_F(RigThumbnail, APresetsArtworkPreviewIsAValidPngAndItsFileIsGone) {
    native::HelperRequest request;
    request.file_path = pdf.string();
    request.printer_name = "photo";
    request.printer_id = windows_print::printer_id("photo");
    request.snapshot_path = (root / "snapshot-photo.plist").string();
    // The request only names the snapshot's path, so the ticket has to be saved there before the
    // task starts. It belongs to the same printer as the request.
    rig_tickets::save_default_ticket(*spooler, "photo", request.snapshot_path);

    const auto preview = testing_support::await_task(
        *runtime,
        native::thumbnail_mode(bridge, "/proc/self/exe", root.path(), request, "thumbnail"));
    ASSERT_TRUE(preview) << preview.error();
    // The image comes from a real rendering, so its bytes are not known beforehand; the test
    // checks that it is a valid PNG and what was measured.
    EXPECT_TRUE(native::validate_thumbnail_png(preview->png));
    EXPECT_EQ(preview->document.format, "PDF");
    EXPECT_EQ(preview->document.page_count, 1u);
    // The preview travels as bytes in the result, and the file the engine wrote for it is removed.
    EXPECT_TRUE(std::filesystem::is_empty(root / "previews"));
}

TEST_F(RigThumbnail, ASheetIsRenderedOnceForItsContent) {
    // The copy has the same bytes under another path, so only a cache keyed by content can serve
    // it without a second run.
    const auto renamed = root / "again.pdf";
    std::filesystem::copy_file(pdf, renamed);
    const auto first = testing_support::await_task(
        *runtime, native::cached_sheet_thumbnail(bridge, "/proc/self/exe", root.path(), pdf));
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(native::validate_thumbnail_png(first->png));
    // PDF lengths are in points of 1/72 inch, and 100 mm is about 283.46 of them, so the width
    // read back may be slightly off.
    EXPECT_NEAR(first->document.pages.at(0).width_mm, 100, 0.01);

    const auto second = testing_support::await_task(
        *runtime, native::cached_sheet_thumbnail(bridge, "/proc/self/exe", root.path(), renamed));
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->png, first->png);
    // Equal bytes alone would not prove a cache hit, as two renderings of one page can be
    // identical; the run count does.
    EXPECT_EQ(engine->runs.load(), 1);
    // Hashing the original is enough: its copy has the same content and therefore the same key.
    const auto key = platform::sha256_hex(testing_support::read_file(pdf));
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "sheet-thumbnails-v1" / (key + ".json")));
    EXPECT_TRUE(std::filesystem::is_empty(root / "previews"));
}

}  // namespace
