// The print pipeline's raster and colour steps against the standard tools, side by side in one
// run: whole-process page rasters of real documents at 300 DPI in RGB, every contender's pages
// written to nowhere (pdftoppm to standard output, mutool to /dev/null) so that the folder it runs
// in stays empty, and the conversion of a text page in megapixels a second beside LittleCMS on one
// thread.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "interleaved.hpp"
#include "platform/system_allocator.hpp"
#include "windows_print/color_transform.hpp"
#include "windows_print/raster.hpp"

namespace {

constexpr const char* text_manual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";
constexpr const char* asn1_manual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
constexpr const char* vector_form = "/usr/share/cups/data/form_english.pdf";
constexpr const char* output_profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
constexpr int rounds = 5;

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

void page_raster_against_peers(benchmark::State& state, const char* pdf, const char* package) {
    if (!interleaved::shipped(pdf, package)) {
        state.SkipWithError("the document is not installed");
        return;
    }
    std::vector<interleaved::Contender> contenders = {
        {"ours", interleaved::command(std::string(CORVANTA_RASTER_PAGES) + " " + quoted(pdf))}};
    // Without an output root pdftoppm writes its pages to standard output.
    if (interleaved::available("pdftoppm", "poppler-utils")) {
        contenders.push_back(
            {"pdftoppm", interleaved::command("pdftoppm -r 300 " + quoted(pdf) + " > /dev/null")});
    }
    if (interleaved::available("mutool", "mupdf-tools")) {
        contenders.push_back(
            {"mutool", interleaved::command("mutool draw -q -r 300 -c rgb -F pnm -o /dev/null " +
                                            quoted(pdf) + " 2> /dev/null")});
    }
    interleaved::compare(state, contenders, rounds);
}
BENCHMARK_CAPTURE(page_raster_against_peers, asn1_manual, asn1_manual, "libtasn1-doc")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(page_raster_against_peers, text_manual, text_manual, "shared-mime-info")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(page_raster_against_peers, vector_form, vector_form, "cups-filters")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

windows_print::Raster first_text_page() {
    native::HelperRequest request;
    request.file_path = text_manual;
    request.scale_percent = 100;
    auto opened = windows_print::artwork(request, std::nullopt);
    if (!opened)
        std::abort();
    const auto& page = opened->document.pages.front();
    auto raster = windows_print::raster(opened->artwork, 0, page.width_mm, page.height_mm, 300,
                                        windows_print::print_longest_edge);
    if (!raster)
        std::abort();
    return std::move(raster).take();
}

// LittleCMS's own figure: one transform of the same profiles and flags over the whole page on
// one thread, every pixel converted.
void littlecms_one_thread(const windows_print::Raster& page, std::vector<std::uint8_t>& work) {
    static const cmsHTRANSFORM transform = [] {
        const std::string srgb = windows_print::srgb_profile().value().string();
        cmsHPROFILE source = cmsOpenProfileFromFile(srgb.c_str(), "r");
        cmsHPROFILE destination = cmsOpenProfileFromFile(output_profile, "r");
        const cmsHTRANSFORM made = cmsCreateTransform(source, TYPE_BGRA_8, destination, TYPE_BGRA_8,
                                                      0, cmsFLAGS_HIGHRESPRECALC);
        cmsCloseProfile(source);
        cmsCloseProfile(destination);
        return made;
    }();
    work.assign(page.pixels.begin(), page.pixels.end());
    cmsDoTransform(transform, work.data(), work.data(),
                   static_cast<cmsUInt32Number>(std::size_t{page.width} * page.height));
}

void convert_text_page(benchmark::State& state) {
    platform::bound_allocator();
    static const windows_print::Raster page = first_text_page();
    const auto transform = windows_print::transform(output_profile, 0);
    windows_print::Raster ours = page;
    platform::WorkerPool workers;
    std::vector<std::uint8_t> theirs;
    interleaved::compare(state,
                         {{"ours",
                           [&] {
                               ours.pixels = page.pixels;
                               transform->translate(windows_print::view_of(ours), workers);
                               return true;
                           }},
                          {"littlecms_1_thread",
                           [&] {
                               littlecms_one_thread(page, theirs);
                               return true;
                           }}},
                         rounds);
    const double megapixels = static_cast<double>(page.width) * page.height / 1e6;
    state.counters["ours_Mpx/s"] = megapixels / (state.counters["ours_ms"] / 1000);
    state.counters["littlecms_1_thread_Mpx/s"] =
        megapixels / (state.counters["littlecms_1_thread_ms"] / 1000);
    state.counters["same_bytes"] = std::ranges::equal(ours.pixels, theirs) ? 1 : 0;
}
BENCHMARK(convert_text_page)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
