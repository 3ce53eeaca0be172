/*
 * Turns driver settings into a self-checking record and loads them back as bytes fit for the
 * current printer. Loading runs from the file and its JSON, through printer name, driver name and
 * digest, to a comparison with the defaults the driver reports now. A saved ticket's bytes are
 * returned unchanged, and only once all these checks pass. The defaults thus serve twice: as the
 * answer when no ticket is needed, and as the yardstick for one that exists.
 */
#include "windows_print/tickets.hpp"

#include <filesystem>
#include <system_error>

#include "platform/crypto_base64.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/file_read.hpp"
#include "platform/system_error.hpp"
#include "windows_print/devmode.hpp"

namespace windows_print {
namespace {

// 16,777,216 bytes; a larger reported size is refused in driver() before the details are
// requested.
constexpr std::size_t printer_information_limit = std::size_t{16} * 1024 * 1024;

const char* const foreign_ticket =
    "The saved settings belong to a different printer or driver. Save Printer settings again.";

// Equal sizes alone do not prove that the driver's private data means the same, so both versions
// must match too. Settings saved with 1000 extra bytes are refused once the driver reports 1200.
bool same_layout(const Devmode& saved, const Devmode& defaults) {
    return saved.spec_version() == defaults.spec_version() &&
           saved.driver_version() == defaults.driver_version() && saved.size() == defaults.size() &&
           saved.driver_extra() == defaults.driver_extra();
}

// False both for a missing file and for one whose status cannot be read, so ticket() handles the
// two alike, as no ticket saved.
bool can_examine(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace

// The digest covers the raw bytes, not their Base64 text, so a loader has to decode before it
// compares.
Ticket make_ticket(const std::string& printer, const std::string& driver_name,
                   std::span<const std::uint8_t> devmode) {
    return Ticket{.version = 1,
                  .printer = printer,
                  .driver = driver_name,
                  .devmode = platform::base64_encode(devmode),
                  .sha256 = platform::sha256_hex(devmode)};
}

Result<std::vector<std::uint8_t>> ticket(const native::HelperRequest& request, const Handle& handle,
                                         bool ticket_required) {
    if (!can_examine(request.snapshot_path)) {
        if (ticket_required)
            return fail("Save Printer settings before output.");
        return default_mode(handle);
    }
    const auto file = platform::read_whole_file(request.snapshot_path);
    if (file.error_number != 0)
        return fail(platform::system_error_text(file.error_number));
    const auto saved = json::from_text<Ticket>(file.bytes);
    if (!saved) {
        return fail("This snapshot is not a Windows driver ticket. Save Printer settings again.");
    }
    // The name must match exactly, including case. An unknown version gets the same answer as a
    // foreign printer.
    if (saved->version != 1 || saved->printer != request.printer_name)
        return fail(foreign_ticket);
    // Asked of the printer as it is now, which catches a printer that kept its name but got
    // another driver.
    if (TRY(driver(handle)) != saved->driver)
        return fail(foreign_ticket);
    auto bytes = TRY(platform::base64_decode(saved->devmode));
    if (platform::sha256_hex(bytes) != saved->sha256) {
        return fail("The saved printer settings are damaged.");
    }
    const auto view = TRY(dm(bytes));
    const auto defaults_bytes = TRY(default_mode(handle));
    const auto defaults = TRY(dm(defaults_bytes));
    if (!same_layout(view, defaults)) {
        return fail(
            "The printer driver version changed. Open Printer settings and save a new compatible "
            "preset before output.");
    }
    return bytes;
}

Result<std::vector<std::uint8_t>> default_mode(const Handle& handle) {
    // The size is signed: the lower bound also turns away zero and negative answers, which the
    // cast below would otherwise make into a huge allocation.
    const long size = handle.printer().settings_size();
    if (size < static_cast<long>(devmode_public_size) ||
        size > static_cast<long>(devmode_size_limit)) {
        return fail("The driver did not supply valid settings.");
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
    if (handle.printer().default_settings(buffer) != platform::settings_answer::ok) {
        return fail("Could not read the printer's default settings.");
    }
    TRY(dm(buffer));
    return buffer;
}

Result<std::string> driver(const Handle& handle) {
    const auto size = handle.printer().info_size();
    if (size < 1 || size > printer_information_limit) {
        return fail("Printer details are unavailable.");
    }
    const auto info = TRY(handle.printer().info(size));
    return string(info.driver_name);
}

}  // namespace windows_print
