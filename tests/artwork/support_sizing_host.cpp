/*
 * Runs a host session over a prepared data folder and passes commands to it. The constructor gives
 * the session a seeding function, which writes the preset state and a ticket made from the test
 * photo printer's own defaults. Tests then place artwork below the session's home, send commands
 * and reduce each answer to its error text.
 */
#include "artwork/support_sizing_host.hpp"

#include <cstdlib>
#include <stdexcept>

#include "json/record.hpp"
#include "platform/cups_spooler.hpp"
#include "rig/test_printers.hpp"
#include "windows_print/tickets.hpp"
#include "windows_source_sizing/support_pdf.hpp"

namespace sizing_commands_test {
namespace {

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(std::getenv("CORVANTA_SOURCE_DIR")) / "tests" / "artwork" /
           "fixtures" / name;
}

// The driver settings a user saved for the photo printer: its defaults, as the driver dialog
// saves them when confirmed unchanged.
std::string photo_ticket() {
    const std::unique_ptr<platform::Spooler> spooler = platform::cups_spooler(nullptr);
    auto handle = windows_print::open(*spooler, test_printers::photo);
    if (!handle)
        throw std::runtime_error(handle.error());
    auto devmode = windows_print::default_mode(*handle);
    auto driver = windows_print::driver(*handle);
    if (!devmode || !driver)
        throw std::runtime_error("the photo printer gave no default settings");
    return json::to_compact(windows_print::make_ticket(test_printers::photo, *driver, *devmode));
}

void seed_presets(const std::filesystem::path& data) {
    // Called before photo_ticket, which opens the test printer through CUPS and throws if that
    // fails.
    test_printers::rig();
    testing_support::write_file(
        data / "state.json", testing_support::read_file(fixture("state-v1-sizing-presets.json")));
    testing_support::write_file(data / "snapshots" / "snapshot-sizing-photo.plist", photo_ticket());
}

}  // namespace

std::string letter_pdf() {
    // 612 × 792 points are 8.5 × 11 inches.
    return sizing_test::page_pdf("/MediaBox [0 0 612 792] /Contents 4 0 R");
}

SizingHost::SizingHost() : session_({.dialog_answers = {}, .seed = seed_presets}) {}

std::filesystem::path SizingHost::artwork(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = session_.home() / "artwork" / name;
    testing_support::write_file(path, bytes);
    return path;
}

void SizingHost::damage_saved_state() {
    // Any answer comes after start-up, which reads the state.
    ask("artwork_source_info", {{"filePath", "started.pdf"}});
    // The text breaks off inside the presets array, so it is not valid JSON.
    testing_support::write_file(data() / "state.json", "{\"schemaVersion\": 1, \"presets\": [");
}

nlohmann::json SizingHost::ask(std::string_view command, const nlohmann::json& arguments) {
    return session_.call(command, arguments);
}

// The empty string stands for success, so tests can compare one value in both cases.
std::string error_of(const nlohmann::json& answer) {
    return answer.contains("error") ? answer.at("error").get<std::string>() : "";
}

}  // namespace sizing_commands_test
