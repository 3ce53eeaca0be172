// Printing through the engine onto the test printers' 600 DPI photo queue: pages per second of a
// 20-page A4 document, the time of a 50-page one and its peak memory against one page raster,
// and a 24 Mpx photograph printed and previewed beside the standard tools (run interleaved).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "interleaved.hpp"
#include "json/tree.hpp"
#include "native/helper_request.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "platform/system_allocator.hpp"
#include "rig/test_printers.hpp"
#include "support/peak_memory.hpp"
#include "windows_print/engine.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/support_imaging_fixtures.hpp"
#include "windows_print/tickets.hpp"

namespace {

// A4 at 66 % fits the 6 × 8 in sheet inside its margins: 138.6 × 196.02 mm, rendered at 300 DPI
// into a 1637 × 2315 page raster.
constexpr double a4_scale_percent = 66;
constexpr double page_raster_bytes = 1637.0 * 2315.0 * 4.0;
constexpr double photo_scale_percent = 28;
constexpr const char* output_profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

class Fixture {
  public:
    Fixture() {
        platform::bound_allocator();  // as start-up does
        test_printers::rig();
        std::string folder =
            (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        folder_ = folder;
        for (int pages : {1, 20, 50}) {
            const std::string command = std::string("/usr/bin/python3 '") + CORVANTA_PDF_MAKER +
                                        "' '" + pdf(pages).string() + "' " + std::to_string(pages) +
                                        " 595.2756 841.8898";
            if (std::system(command.c_str()) != 0)
                std::abort();
        }
        imaging_fixtures::JpegSpec photo(6000, 4000, 3, imaging_fixtures::photo_rows(6000, 4000));
        photo.density_dpi = 300;
        photo.quality = 90;
        imaging_fixtures::write_jpeg(photo_path(), photo);
        save_ticket();
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path pdf(int pages) const {
        return folder_ / ("a4-" + std::to_string(pages) + ".pdf");
    }

    // A 6000 × 4000 photograph at 300 DPI: 508 × 338.7 mm, printed at 28 %.
    std::filesystem::path photo_path() const { return folder_ / "photo-24mpx.jpg"; }
    const std::filesystem::path& folder() const { return folder_; }

    // Prints and answers whether the print was submitted.
    bool print(int pages) {
        native::HelperRequest request = request_for(pdf(pages));
        request.scale_percent = a4_scale_percent;
        return run("print", request);
    }

    // The photograph converted to the output profile and printed, as the application prints it.
    bool print_photo() {
        native::HelperRequest request = request_for(photo_path());
        request.scale_percent = photo_scale_percent;
        request.color_management.mode = color::ColorMode::Application;
        request.color_management.driver_color_management_disabled = true;
        request.color_management.profile_path = output_profile;
        return run("print", request);
    }

    // The photograph's sheet preview as a PNG file.
    bool preview_photo() {
        native::HelperRequest request = request_for(photo_path());
        request.scale_percent = photo_scale_percent;
        request.output_path = (folder_ / "thumbnail.png").string();
        return run("thumbnail", request);
    }

  private:
    std::filesystem::path ticket_path() const { return folder_ / "photo.plist"; }

    native::HelperRequest request_for(const std::filesystem::path& file) const {
        native::HelperRequest request;
        request.file_path = file.string();
        request.printer_name = test_printers::photo;
        request.printer_id = windows_print::printer_id(test_printers::photo);
        request.snapshot_path = ticket_path().string();
        request.copies = 1;
        return request;
    }

    bool run(const char* operation, const native::HelperRequest& request) {
        const auto reply =
            windows_print::run(services_, "", operation, native::to_json(request).value());
        if (!reply)
            std::fprintf(stderr, "%s failed: %s\n", operation, reply.error().c_str());
        return reply.ok();
    }

    void save_ticket() {
        auto handle = windows_print::open(*spooler_, test_printers::photo);
        const auto defaults = windows_print::default_mode(handle.value());
        const auto driver = windows_print::driver(handle.value());
        std::ofstream(ticket_path()) << json::to_compact(
            windows_print::make_ticket(test_printers::photo, driver.value(), defaults.value()));
    }

    std::filesystem::path folder_;
    std::unique_ptr<platform::Spooler> spooler_ = platform::cups_spooler(nullptr);
    std::unique_ptr<platform::DocumentSinks> sinks_ = platform::cups_document_sinks();
    windows_print::EngineServices services_{*spooler_, *sinks_};
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_Print20PageA4(benchmark::State& state) {
    fixture().print(1);  // the renderer's one-time set-up stays out of the timing
    for (auto _ : state) {
        if (!fixture().print(20))
            state.SkipWithError("the print was not submitted");
    }
    state.counters["pages/s"] = benchmark::Counter(20.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Print20PageA4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Print50PageA4(benchmark::State& state) {
    fixture().print(1);
    for (auto _ : state) {
        if (!fixture().print(50))
            state.SkipWithError("the print was not submitted");
    }
}
BENCHMARK(BM_Print50PageA4)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PeakMemory50PageA4(benchmark::State& state) {
    fixture().print(1);
    double extra = 0;
    for (auto _ : state) {
        extra = peak_memory::peak_above_start_kib([&] {
                    if (!fixture().print(50))
                        state.SkipWithError("the print was not submitted");
                }) *
                1024.0;
    }
    state.counters["peak_extra_MiB"] = extra / (1 << 20);
    state.counters["page_raster_MiB"] = page_raster_bytes / (1 << 20);
    state.counters["peak_per_raster"] = extra / page_raster_bytes;
}
BENCHMARK(BM_PeakMemory50PageA4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The photograph through the engine against converting it with jpgicc, wrapping it with img2pdf
// and handing that to lp, to the same queue.
void BM_Photo24MpxAgainstPipeline(benchmark::State& state) {
    fixture().print(1);
    const std::string converted = (fixture().folder() / "converted.jpg").string();
    const std::string pipeline = "jpgicc -o '" + std::string(output_profile) + "' '" +
                                 fixture().photo_path().string() + "' '" + converted +
                                 "' 2> /dev/null && img2pdf '" + converted + "' | lp -d " +
                                 test_printers::photo + " -t photo - > /dev/null";
    interleaved::compare(state,
                         {{"ours", [] { return fixture().print_photo(); }},
                          {"jpgicc_img2pdf_lp", interleaved::command(pipeline)}},
                         5);
}
BENCHMARK(BM_Photo24MpxAgainstPipeline)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The photograph's 1200-pixel sheet preview against vipsthumbnail -s 1200 of the same file.
void BM_PhotoPreviewAgainstVipsthumbnail(benchmark::State& state) {
    fixture().print(1);
    const std::string thumbnail = (fixture().folder() / "vips.png").string();
    interleaved::compare(state,
                         {{"ours", [] { return fixture().preview_photo(); }},
                          {"vipsthumbnail", interleaved::command("vipsthumbnail -s 1200 '" +
                                                                 fixture().photo_path().string() +
                                                                 "' -o '" + thumbnail + "'")}},
                         5);
}
BENCHMARK(BM_PhotoPreviewAgainstVipsthumbnail)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
