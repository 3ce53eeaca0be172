// Printing through the engine onto the test printers: pages per second of a 20-page A4 document,
// the time of a 50-page one and its peak memory against one page raster on the 600 DPI photo
// queue; and, beside the standard tools (run interleaved), a real manual printed colour-managed on
// the A4 queue and a real camera photograph printed and previewed. A print is timed until the
// test printer has recorded its job, and so is a peer that prints.
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "interleaved.hpp"
#include "json/tree.hpp"
#include "native/records/helper_request.hpp"
#include "platform/cups_devmode.hpp"
#include "platform/cups_document_sink.hpp"
#include "platform/cups_spooler.hpp"
#include "platform/devmode_layout.hpp"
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
constexpr double photo_preview_scale_percent = 28;
constexpr const char* output_profile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
// 20 pages of a real text manual, Letter pages printed at 90 % on A4: the pixels of the same pages
// at 270 DPI.
constexpr const char* asn1_manual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
constexpr int manual_pages = 20;
constexpr double manual_scale_percent = 90;
constexpr int rounds = 5;

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// Jobs the test printer behind `device` has recorded: each leaves its attributes last.
std::size_t recorded_jobs(const std::string& device) {
    std::size_t count = 0;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(
             test_printers::rig().root / "printed" / device, failed)) {
        count += entry.path().extension() == ".attrs" ? 1 : 0;
    }
    return count;
}

// Waits, untimed, until the scheduler has no job for `queue` in hand: a print begun while the
// one before it is still finishing would wait for it, and that wait is not the print's.
void until_idle(const std::string& queue) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        cups_job_t* jobs = nullptr;
        const int active =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
        if (active <= 0 || std::chrono::steady_clock::now() > give_up)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs `print` from an idle queue and waits until the device has recorded one more job; `print`
// alone took `printing` milliseconds.
bool until_recorded(const std::string& device, const std::function<bool()>& print,
                    std::vector<double>* printing = nullptr) {
    until_idle(device);
    const std::size_t before = recorded_jobs(device);
    const auto start = std::chrono::steady_clock::now();
    if (!print())
        return false;
    if (printing != nullptr) {
        printing->push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (recorded_jobs(device) == before) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// "ours_engine_ms": until the engine had handed the whole job to the scheduler (the rest of
// ours_ms is the scheduler's and the printer's), leaving out the warm-up round.
void engine_share(benchmark::State& state, std::vector<double> printing) {
    if (printing.size() < 2)
        return;
    printing.erase(printing.begin());
    state.counters["ours_engine_ms"] = interleaved::median(printing);
}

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
        const std::string make_photo =
            std::string(CORVANTA_CAMERA_PHOTO) + " " + quoted(photo_path().string());
        has_photo_ = std::system(make_photo.c_str()) == 0;
        if (interleaved::shipped(asn1_manual, "libtasn1-doc")) {
            const std::string pages = "qpdf " + quoted(asn1_manual) + " --pages " +
                                      quoted(asn1_manual) + " 1-" + std::to_string(manual_pages) +
                                      " -- " + quoted(manual_path().string());
            has_manual_ = std::system(pages.c_str()) == 0;
        }
        save_ticket(test_printers::photo, test_printers::photo, {});
        save_ticket(test_printers::office, test_printers::office, {});
        save_ticket(test_printers::office, landscape_ticket, {{"orientation-requested", "4"}});
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path pdf(int pages) const {
        return folder_ / ("a4-" + std::to_string(pages) + ".pdf");
    }

    // A 6000 × 4000 camera photograph at 600 DPI: 254 × 169.3 mm, on A4 landscape at its size.
    std::filesystem::path photo_path() const { return folder_ / "photo-24mpx.jpg"; }
    std::filesystem::path manual_path() const { return folder_ / "manual-20.pdf"; }
    bool has_photo() const { return has_photo_; }
    bool has_manual() const { return has_manual_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Prints and answers whether the print was submitted.
    bool print(int pages) {
        native::HelperRequest request = request_for(pdf(pages));
        request.scale_percent = a4_scale_percent;
        return run("print", request);
    }

    // The photograph converted to the output profile and printed on A4 landscape, as the
    // application prints it.
    bool print_photo() {
        native::HelperRequest request =
            request_for(photo_path(), test_printers::office, landscape_ticket);
        request.scale_percent = 100;
        application_colour(request);
        return run("print", request);
    }

    // The 20 pages of the manual converted to the output profile and printed on A4.
    bool print_manual() {
        native::HelperRequest request = request_for(manual_path(), test_printers::office);
        request.scale_percent = manual_scale_percent;
        application_colour(request);
        return run("print", request);
    }

    // The photograph's sheet preview as a PNG file.
    bool preview_photo() {
        native::HelperRequest request = request_for(photo_path());
        request.scale_percent = photo_preview_scale_percent;
        request.output_path = (folder_ / "thumbnail.png").string();
        return run("thumbnail", request);
    }

  private:
    static constexpr const char* landscape_ticket = "office-landscape";

    std::filesystem::path ticket_path(const std::string& ticket) const {
        return folder_ / (ticket + ".plist");
    }

    native::HelperRequest request_for(const std::filesystem::path& file,
                                      const std::string& printer = test_printers::photo,
                                      const std::string& ticket = "") const {
        native::HelperRequest request;
        request.file_path = file.string();
        request.printer_name = printer;
        request.printer_id = windows_print::printer_id(printer);
        request.snapshot_path = ticket_path(ticket.empty() ? printer : ticket).string();
        request.copies = 1;
        return request;
    }

    static void application_colour(native::HelperRequest& request) {
        request.color_management.mode = color::ColorMode::Application;
        request.color_management.driver_color_management_disabled = true;
        request.color_management.profile_path = output_profile;
    }

    bool run(const char* operation, const native::HelperRequest& request) {
        const auto reply =
            windows_print::run(services_, "", operation, native::to_json(request).value());
        if (!reply)
            std::fprintf(stderr, "%s failed: %s\n", operation, reply.error().c_str());
        return reply.ok();
    }

    // The queue's defaults with `changes`.
    void save_ticket(const std::string& printer, const std::string& ticket,
                     const platform::CupsOptions& changes) {
        auto handle = windows_print::open(*spooler_, printer);
        const auto defaults = windows_print::default_mode(handle.value());
        auto options = platform::decode_devmode(defaults.value()).value();
        for (const auto& [name, value] : changes)
            options[name] = value;
        const auto bytes =
            platform::encode_devmode({.driver_version = platform::devmode::read_u16(
                                          *defaults, platform::devmode::driver_version),
                                      .color_choice = options.contains("print-color-mode"),
                                      .options = options});
        const auto driver = windows_print::driver(handle.value());
        std::ofstream(ticket_path(ticket))
            << json::to_compact(windows_print::make_ticket(printer, driver.value(), bytes.value()));
    }

    std::filesystem::path folder_;
    bool has_photo_ = false;
    bool has_manual_ = false;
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

// The manual through the engine, until the printer has it, against rendering the same pages to
// nowhere with the standard tools: mutool at 270 DPI (the same pixels) compressed by one pigz
// thread, and pdftoppm at 300 DPI.
void BM_Manual20PagesAgainstRasterisers(benchmark::State& state) {
    if (!fixture().has_manual()) {
        state.SkipWithError("libtasn1-doc is not installed");
        return;
    }
    fixture().print(1);
    const std::string pages = std::to_string(manual_pages);
    std::vector<double> engine;
    std::vector<interleaved::Contender> contenders = {
        {"ours", [&] {
             return until_recorded(
                 test_printers::office, [] { return fixture().print_manual(); }, &engine);
         }}};
    if (interleaved::available("mutool", "mupdf-tools") && interleaved::available("pigz", "pigz")) {
        contenders.push_back(
            {"mutool_pigz", interleaved::command("mutool draw -q -r 270 -c rgb -F pnm -o - " +
                                                 quoted(asn1_manual) + " 1-" + pages +
                                                 " 2> /dev/null | pigz -1 -p 1 > /dev/null")});
    }
    contenders.push_back({"pdftoppm", interleaved::command("pdftoppm -r 300 -l " + pages + " " +
                                                           quoted(asn1_manual) + " > /dev/null")});
    interleaved::compare(state, contenders, rounds);
    engine_share(state, engine);
}
BENCHMARK(BM_Manual20PagesAgainstRasterisers)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The photograph through the engine against converting it with jpgicc, wrapping it with img2pdf
// and handing that to lp, to the same queue, each until the printer has it.
void BM_Photo24MpxAgainstPipeline(benchmark::State& state) {
    if (!fixture().has_photo()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    if (!interleaved::available("img2pdf", "img2pdf")) {
        state.SkipWithError("img2pdf is not installed");
        return;
    }
    fixture().print(1);
    const std::string converted = (fixture().folder() / "converted.jpg").string();
    const std::string pipeline =
        "jpgicc -o " + quoted(output_profile) + " " + quoted(fixture().photo_path().string()) +
        " " + quoted(converted) + " 2> /dev/null && img2pdf " + quoted(converted) + " | lp -d " +
        test_printers::office + " -o orientation-requested=4 -t photo - > /dev/null";
    std::vector<double> engine;
    interleaved::compare(state,
                         {{"ours",
                           [&] {
                               return until_recorded(
                                   test_printers::office, [] { return fixture().print_photo(); },
                                   &engine);
                           }},
                          {"jpgicc_img2pdf_lp",
                           [run = interleaved::command(pipeline)] {
                               return until_recorded(test_printers::office, run);
                           }}},
                         rounds);
    engine_share(state, engine);
}
BENCHMARK(BM_Photo24MpxAgainstPipeline)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The photograph's 1200-pixel sheet preview against vipsthumbnail -s 1200 of the same file.
void BM_PhotoPreviewAgainstVipsthumbnail(benchmark::State& state) {
    if (!fixture().has_photo()) {
        state.SkipWithError("mate-backgrounds is not installed");
        return;
    }
    if (!interleaved::available("vipsthumbnail", "libvips-tools")) {
        state.SkipWithError("vipsthumbnail is not installed");
        return;
    }
    fixture().print(1);
    const std::string thumbnail = (fixture().folder() / "vips.png").string();
    interleaved::compare(
        state,
        {{"ours", [] { return fixture().preview_photo(); }},
         {"vipsthumbnail",
          interleaved::command("vipsthumbnail -s 1200 " + quoted(fixture().photo_path().string()) +
                               " -o " + quoted(thumbnail))}},
        rounds);
}
BENCHMARK(BM_PhotoPreviewAgainstVipsthumbnail)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
