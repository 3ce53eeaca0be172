// Prepares and prints one 40 MiB sheet (a page holding one uncompressed photo) through the test
// host, signed in to the fake service, and prints each command's wall time and the host's peak
// resident memory above what it held before preparing. Run inside tests/rig/test-printers run.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "live_events/sheet_cache.hpp"
#include "live_events/sheet_print_fixture.hpp"
#include "support/pdf_file.hpp"

namespace {

namespace fs = std::filesystem;
using manual::Json;
using Clock = std::chrono::steady_clock;

// A 100 × 150 mm page filled by one RGB image of 3700 × 3770 pixels stored raw: 41.8 MB.
std::string photo_sheet() {
    // 3700 × 3770 pixels of three bytes are 41,847,000 bytes, about 96 kB less than 40 MiB, which
    // leaves room for the rest of the PDF. The test checks the finished file against the largest
    // allowed size.
    const int width = 3700;
    const int height = 3770;
    std::string pixels(static_cast<std::size_t>(width) * height * 3, '\0');
    // i * 7 runs through all 256 byte values, and i / 9973 shifts the pattern by one every 9973
    // bytes, so the image is neither flat nor a plain repeat: byte 1 is 7, and byte 9973 is 180
    // where the first term alone gives 179.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>((i * 7 + i / 9973) & 0xff);
    // An image fills a unit square, which this matrix stretches to 283.46 × 425.2 points, or 100 ×
    // 150 mm. The two numbers must match the MediaBox below for the photo to cover the page.
    const std::string content = "q 283.46 0 0 425.2 0 0 cm /Im0 Do Q";
    // The objects refer to each other by their place in this list, counted from 1: 3 is the page,
    // 4 its content, 5 the image. Inserting or reordering one means changing the references.
    return testing_support::pdf_file({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 283.46 425.2] /Contents 4 0 R "
        "/Resources << /XObject << /Im0 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
            std::to_string(height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length " +
            std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
    });
}

// The test host this process started.
pid_t host_pid() {
    // Entries of /proc that are not processes yield no such four fields and are passed over. The
    // fields are the pid, the name in brackets, the state and the parent's pid. Linux cuts the
    // name to 15 characters, so a part of it is searched for, not the whole. Without a match the
    // answer is -1.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, parent;
        if (stat >> pid >> name >> state >> parent && parent == std::to_string(::getpid()) &&
            name.find("corvanta-test") != std::string::npos)
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

// A field of /proc/PID/status in kB.
long status_kb(pid_t pid, const std::string& field) {
    // The colon is added here, so callers pass the bare field name. The answer is -1 when the
    // process has gone or has no such field.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(SheetPrintBench, FortyMebibytesPreparedAndPrinted) {
    testing_support::AccountRig rig;
    const std::string preset =
        sheet_print_fixture::presets_with_settings(rig.data(), {"photo"}).at(0);
    sheet_print_fixture::signed_in_as_seven(rig);
    const std::string sheet = photo_sheet();
    ASSERT_LE(sheet.size(), live_events::largest_sheet_bytes);
    // The id, the event and the account folder have to agree with the signed-in account and the
    // call below, so that the sheet to prepare is already in the cache.
    const live_events::Sheet described{"42", "sheet-42.pdf", "", 0, 1, "c", true};
    ASSERT_TRUE(live_events::store_catalog_cache(rig.data() / "server-events" / "account-7", "ev-1",
                                                 described, sheet));

    auto host = rig.start_host();
    // Waiting for this answer means the host is up and has served a command before its memory is
    // read, so that work belongs to the baseline and not to the preparation.
    ASSERT_TRUE(host->call("live_events_history", Json::object()).contains("ok"));
    const pid_t pid = host_pid();
    ASSERT_GT(pid, 0);
    const long resident_kb = status_kb(pid, "VmRSS");

    auto start = Clock::now();
    const Json prepared =
        host->call("live_events_prepare_sheet",
                   {{"eventId", "ev-1"}, {"sheetId", "42"}, {"presetId", preset}, {"copies", 1}});
    const double prepare_s = seconds_since(start);
    ASSERT_TRUE(prepared.contains("ok")) << prepared.dump().substr(0, 400);
    // VmHWM is the highest resident size since the host started and does not fall when memory is
    // freed. The figure read after printing therefore covers both steps and cannot be lower than
    // this one.
    const long after_prepare_kb = status_kb(pid, "VmHWM");
    start = Clock::now();
    // The print names the preparation by the id just returned, so it can only follow a successful
    // prepare.
    const Json printed =
        host->call("live_events_print_sheet",
                   {{"preparationId", prepared["ok"]["id"]}, {"allowMarginClipping", false}});
    const double print_s = seconds_since(start);
    ASSERT_TRUE(printed.contains("ok")) << printed.dump().substr(0, 400);
    EXPECT_EQ(printed["ok"]["status"], "submitted");
    const long peak_kb = status_kb(pid, "VmHWM");

    std::cout << "sheet bytes " << sheet.size() << "\n"
              << "prepare s " << prepare_s << "\n"
              << "print s " << print_s << "\n"
              << "resident before MiB " << resident_kb / 1024.0 << "\n"
              << "peak above start after prepare MiB " << (after_prepare_kb - resident_kb) / 1024.0
              << "\n"
              << "peak above start after print MiB " << (peak_kb - resident_kb) / 1024.0 << "\n";
}

}  // namespace
