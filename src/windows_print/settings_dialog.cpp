/*
 * Shows the driver's settings dialog and saves the confirmed result as the request's ticket. The
 * dialog starts from the saved ticket or the printer's defaults. The bytes it returns are checked
 * and set to full scale, then used for a device context from which the sheet size and summary are
 * read. The ticket file is written last, so cancelling or an earlier failure leaves it untouched.
 */
#include "windows_print/settings_dialog.hpp"

#include <optional>

#include "native/records/engine_reply.hpp"
#include "state/atomic_write.hpp"
#include "windows_print/device_context.hpp"
#include "windows_print/devmode.hpp"
#include "windows_print/print_summary.hpp"
#include "windows_print/printers.hpp"
#include "windows_print/tickets.hpp"

namespace windows_print {
namespace {

// A saved ticket that no longer passes its checks is replaced by the defaults, without a word.
Result<std::vector<std::uint8_t>> starting_settings(const native::HelperRequest& request,
                                                    const Handle& handle) {
    // The error in saved is dropped here; a failure to get the defaults is passed on to the
    // caller.
    auto saved = ticket(request, handle, false);
    if (saved)
        return saved;
    return default_mode(handle);
}

// The confirmed settings, or none when the user cancelled.
Result<std::optional<std::vector<std::uint8_t>>> prompt(const Handle& handle,
                                                        std::span<const std::uint8_t> start) {
    const long size = handle.printer().settings_size();
    // The size comes from the driver, so it is checked before it becomes an allocation. Zero and
    // negative values are refused as well.
    if (size < 1 || size > static_cast<long>(devmode_size_limit)) {
        return fail("The driver did not supply a valid ticket size.");
    }
    std::vector<std::uint8_t> output(static_cast<std::size_t>(size), 0);
    const int answer = handle.printer().prompt_settings(output, start);
    // Cancelling is a success without a value, which settings() answers with its own reply.
    // Answers other than ok and cancel are errors.
    if (answer == platform::settings_answer::cancel)
        return std::optional<std::vector<std::uint8_t>>{};
    if (answer != platform::settings_answer::ok) {
        return fail(
            "The printer driver could not save settings. Previous settings were preserved.");
    }
    return std::optional(std::move(output));
}

}  // namespace

Result<json::Tree> settings(platform::Spooler& spooler, const native::HelperRequest& request) {
    const auto handle = TRY(open(spooler, request.printer_name));
    const auto start = TRY(starting_settings(request, handle));
    auto confirmed = TRY(prompt(handle, start));
    if (!confirmed)
        return native::engine_reply::settings_cancelled();
    auto& output = *confirmed;
    // Checks the bytes the driver wrote before set_full_scale changes them in place.
    TRY(dm(output));
    set_full_scale(output);
    // Opened with the adjusted settings, so the sheet size in the summary belongs to the same
    // bytes that go into the ticket.
    const auto context = TRY(dc(spooler, request.printer_name, output));
    const auto sheet = TRY(paper(context));
    const auto print_summary = TRY(summary(request, output, sheet.width_mm, sheet.height_mm));
    const auto driver_name = TRY(driver(handle));
    // A summary the reply cannot carry must not leave a new ticket behind.
    json::Tree reply = TRY(native::engine_reply::settings(print_summary));
    const auto text = json::to_compact(make_ticket(request.printer_name, driver_name, output));
    // The last step that can fail. The reply is already built, so once the ticket is written the
    // call returns success.
    TRY(state::atomic_write(request.snapshot_path, text));
    return reply;
}

}  // namespace windows_print
