// Page raster and colour conversion against pdftoppm, peak memory of one page, preview PNG
// encoding.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/png_codec.hpp"
#include "support/peak_memory.hpp"
#include "windows_print/color_transform.hpp"
#include "windows_print/raster.hpp"

namespace {

// Used both by the full conversion and by the bare transform, so the two benches convert to the
// same profile.
constexpr const char* output_profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
// At 300 DPI this is 210 / 25.4 × 300 = 2480 by 297 / 25.4 × 300 = 3508 pixels, the numbers
// written out for pdftoppm and for raster_bytes. Change them together.
constexpr double a4_width_mm = 210;
constexpr double a4_height_mm = 297;

// One A4 page with text, bands and a square, made once by the cairo script the tests use, in a
// folder removed at exit.
class PageFixture {
  public:
    // Aborts when the folder or the PDF cannot be made, since no bench here can run without the
    // page.
    PageFixture() {
        std::string folder =
            (std::filesystem::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        folder_ = folder;
        pdf_ = folder_ / "a4.pdf";
        // The size is in points: 595.2756 × 841.8898 is 210 × 297 mm. The quotes keep paths with
        // spaces whole in the shell.
        const std::string command = std::string("/usr/bin/python3 '") + CORVANTA_PDF_MAKER + "' '" +
                                    pdf_.string() + "' 1 595.2756 841.8898";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    ~PageFixture() {
        // With an error code remove_all reports a failed removal instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::filesystem::path& pdf() const { return pdf_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path pdf_;
};

const std::filesystem::path& a4_page() {
    // Made at the first call and shared by all benches; as a static it is destroyed at the
    // program's normal exit, which removes the folder.
    static const PageFixture fixture;
    return fixture.pdf();
}

// Serves both to open the artwork and to convert its raster, so the two steps work from the same
// settings.
native::HelperRequest application_request() {
    native::HelperRequest request;
    request.file_path = a4_page().string();
    request.scale_percent = 100;
    request.color_management.mode = color::ColorMode::Application;
    request.color_management.driver_color_management_disabled = true;
    request.color_management.profile_path = output_profile;
    return request;
}

// Callers keep the result alive while they use its artwork, which they pass on by reference.
windows_print::OpenedArtwork open_page() {
    auto opened = windows_print::artwork(application_request(), std::nullopt);
    if (!opened)
        std::abort();
    return std::move(opened).take();
}

// The step shared by the timed bench and the memory bench, so both measure the same work.
void render_and_convert(const windows_print::Artwork& artwork,
                        const native::HelperRequest& request) {
    auto page = windows_print::raster(artwork, 0, a4_width_mm, a4_height_mm, 300,
                                      windows_print::print_longest_edge);
    if (!page || !windows_print::convert(*page, request))
        std::abort();
    benchmark::DoNotOptimize(page->pixels.data());
}

// The same page at the same pixels as raster_300_dpi. Without an output root pdftoppm writes the
// page to standard output; with "-" as the root it would leave "--1.ppm" in the working folder.
void pdftoppm_300_dpi(benchmark::State& state) {
    const std::string command =
        "pdftoppm -f 1 -l 1 -singlefile -scale-to-x 2480 -scale-to-y 3508 '" + a4_page().string() +
        "' > /dev/null";
    for (auto _ : state) {
        // Each iteration pays for a shell, a new process and opening the PDF, while raster_300_dpi
        // opens the page once before its loop.
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("pdftoppm failed");
    }
}

void raster_300_dpi(benchmark::State& state) {
    const auto opened = open_page();
    for (auto _ : state) {
        auto page = windows_print::raster(opened.artwork, 0, a4_width_mm, a4_height_mm, 300,
                                          windows_print::print_longest_edge);
        benchmark::DoNotOptimize(page->pixels.data());
    }
}

void raster_and_convert_300_dpi(benchmark::State& state) {
    const auto opened = open_page();
    const auto request = application_request();
    for (auto _ : state)
        render_and_convert(opened.artwork, request);
}

// The raster, the transform and the worker pool are made before the loop, so only the translation
// is timed.
void convert_300_dpi_page(benchmark::State& state) {
    const auto opened = open_page();
    auto page = windows_print::raster(opened.artwork, 0, a4_width_mm, a4_height_mm, 300,
                                      windows_print::print_longest_edge);
    const auto transform = windows_print::transform(output_profile, 0);
    platform::WorkerPool workers;
    for (auto _ : state)
        transform->translate(windows_print::view_of(*page), workers);
    state.counters["pixels"] = static_cast<double>(page->width) * page->height;
}

// One page rendered and converted in a child process whose peak resident size is reset first, so
// the peak it reports belongs to that page alone.
void peak_memory_one_page(benchmark::State& state) {
    // Four bytes a pixel: 34,799,360 bytes, or about 33.2 MiB.
    const double raster_bytes = 2480.0 * 3508 * 4;
    for (auto _ : state) {
        const std::optional<long> peak_kib = peak_memory::in_child([] {
            // The page is opened before the peak is measured, so what the open document already
            // holds counts as the start and not as the page's cost.
            const auto opened = open_page();
            const auto request = application_request();
            return peak_memory::peak_above_start_kib(
                [&] { render_and_convert(opened.artwork, request); });
        });
        if (!peak_kib)
            state.SkipWithError("child failed");
        // Without a figure from the child the counters fall back to 0.
        state.counters["peak_MiB"] = peak_kib.value_or(0) / 1024.0;
        state.counters["raster_MiB"] = raster_bytes / (1 << 20);
        // The peak as a multiple of the bare raster: 67,968 KiB would give about 2.0, room for two
        // whole rasters.
        state.counters["peak_per_raster"] = peak_kib.value_or(0) * 1024.0 / raster_bytes;
    }
}

// The 848 × 1200 sheet preview of the page, encoded with each zlib setting.
void encode_preview_png(benchmark::State& state) {
    const auto opened = open_page();
    const windows_print::Paper a4{210, 297, 5, 5, 205, 292, 600, 600};
    native::HelperRequest request = application_request();
    // Replaces the application mode, which the sheet preview does not use; only the encoding below
    // is timed.
    request.color_management.mode = color::ColorMode::Printer;
    auto sheet = windows_print::paper_raster(opened.artwork, 0, opened.document, a4, request);
    // The first argument is the zlib level, the second switches adaptive on when it is not 0.
    const platform::PngEncoding encoding{96, static_cast<int>(state.range(0)), state.range(1) != 0};
    std::size_t size = 0;
    for (auto _ : state) {
        auto png = platform::png_encode_bgra(sheet->pixels, sheet->width, sheet->height, encoding);
        // Each iteration encodes the same sheet, so the last size stands for all of them.
        size = png->size();
        benchmark::DoNotOptimize(png->data());
    }
    state.counters["png_KiB"] = size / 1024.0;
}

}  // namespace

// Wall time is what counts here: pdftoppm works in another process, whose CPU time this one's
// clock does not include.
BENCHMARK(pdftoppm_300_dpi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster_300_dpi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(raster_and_convert_300_dpi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(convert_300_dpi_page)->Unit(benchmark::kMillisecond)->UseRealTime();
// Fixed at three runs, each with a child process of its own.
BENCHMARK(peak_memory_one_page)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Compares level 6 with level 1, both adaptive, and then level 1 without it, so each step changes
// one setting.
BENCHMARK(encode_preview_png)
    ->ArgNames({"zlib", "adaptive"})
    ->Args({6, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);
