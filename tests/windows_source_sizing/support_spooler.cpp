/*
 * Builds the fake printer and the matching preset for the sizing tests. Both sides take the
 * printer name, the driver name and the default settings from the same constants and helper, so a
 * preset from preset_request() fits the spooler from sizing_spooler() until a test changes one of
 * them.
 */
#include "support_spooler.hpp"

#include <fstream>
#include <vector>

#include "json/record.hpp"
#include "platform/cups_device_caps.hpp"
#include "platform/cups_devmode.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/tickets.hpp"

namespace sizing_test {
namespace {

constexpr const char* driver_name = "Sizing Driver";

std::vector<std::uint8_t> default_devmode() {
    platform::DriverSettings settings;
    settings.driver_version = 1;
    return platform::encode_devmode(settings).value();
}

}  // namespace

platform::DeviceCaps caps_of(const platform::MediaGeometry& media) {
    return platform::device_caps(media, 254, 254, false);
}

fake::Spooler sizing_spooler() {
    fake::Spooler spooler;
    const std::vector<std::uint8_t> defaults = default_devmode();
    spooler.installed.push_back({.info = {.printer_name = printer_name, .driver_name = driver_name},
                                 .settings_size = static_cast<long>(defaults.size()),
                                 .defaults = defaults,
                                 .prompt_answer = platform::settings_answer::failed});
    // Width, height and four margins: 21000 × 29700 is 210 × 297 mm, and each 500 is 5 mm.
    spooler.device_caps = caps_of({21000, 29700, 500, 500, 500, 500});
    return spooler;
}

native::HelperRequest preset_request(const std::filesystem::path& folder) {
    native::HelperRequest request;
    request.printer_name = printer_name;
    request.printer_id = windows_print::printer_id(printer_name);
    request.snapshot_path = (folder / "snapshot-sizing.plist").string();
    const auto ticket = windows_print::make_ticket(printer_name, driver_name, default_devmode());
    // The temporary stream closes here, so the ticket is on disk before the caller gets the
    // request. A second call with the same folder writes the same path again.
    std::ofstream(request.snapshot_path, std::ios::binary) << json::to_compact(ticket);
    return request;
}

}  // namespace sizing_test
