/*
 * Turns the spooler's printer data into records with an id, a state and reasons, and derives the
 * identity by which printer groups compare devices. A listing asks the spooler for the size first
 * and for the data second, and nothing is kept between calls. The identity lookup takes a fresh
 * listing to confirm the name, then opens that printer and reads its port and server.
 */
#include "windows_print/printers.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "native/records/unicode_check.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/unicode_text.hpp"

namespace windows_print {
namespace {

// Upper bound, 16 MiB, on a size reported by the spooler, checked before that size is passed back
// in a request for data. It covers both the listing and the details of a single printer.
constexpr std::size_t printer_information_limit = std::size_t{16} * 1024 * 1024;

namespace status = platform::printer_status;

// The reasons in the order they are always listed.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 5> reason_texts = {{
    {status::offline, "Printer offline"},
    {status::error, "Printer error"},
    {status::paper_jam, "Paper jam"},
    {status::paper_out, "Out of paper"},
    {status::paused, "Queue paused"},
}};

// Several bits can be set at once and each adds its text, in table order and not in bit order.
// Status bits outside the table add nothing, so they don't make a printer count as stopped.
std::vector<std::string> reasons_of(std::uint32_t bits) {
    std::vector<std::string> reasons;
    for (const auto& [bit, text] : reason_texts) {
        if ((bits & bit) != 0)
            reasons.emplace_back(text);
    }
    return reasons;
}

// A reason outweighs queued jobs: a paused queue with three jobs is "stopped", not "printing".
std::string state_of(const std::vector<std::string>& reasons, std::uint32_t jobs) {
    if (!reasons.empty())
        return "stopped";
    return jobs > 0 ? "printing" : "idle";
}

native::Printer printer_of(const platform::PrinterInfo& info) {
    auto name = string(info.printer_name);
    auto reasons = reasons_of(info.status);
    auto state = state_of(reasons, info.jobs);
    // Members of a braced list are evaluated left to right, so the id is computed from the name
    // before the name is moved away. Reordering them could hash an emptied string.
    return {printer_id(name), std::move(name), std::move(state), std::move(reasons)};
}

// Trimmed of white space at both ends and lower-cased by the full Unicode rules.
std::string device_part(const std::optional<std::string>& text) {
    // A named copy is needed if the trimmed result is a view, which would otherwise point into a
    // destroyed temporary.
    const auto whole = string(text);
    const auto trimmed = platform::trim_white_space(whole);
    return platform::to_lower(trimmed);
}

}  // namespace

std::string string(const std::optional<std::string>& text) {
    if (!text || !native::is_utf8(*text))
        return {};
    return *text;
}

std::string printer_id(const std::string& name) {
    return "win-" + platform::sha256_hex(name);
}

Result<std::vector<native::Printer>> printers(platform::Spooler& spooler) {
    // Unlike a size query that merely lacked room, a print system that cannot be asked is a
    // failure, not a machine without printers.
    const auto size = TRY(spooler.printers_size());
    // Zero bytes needed means no printers, which is a successful empty list.
    if (size == 0)
        return std::vector<native::Printer>{};
    if (size > printer_information_limit) {
        return fail("Printer enumeration exceeded its size limit.");
    }
    const auto infos = TRY(spooler.printers(size));
    std::vector<native::Printer> list;
    list.reserve(infos.size());
    for (const auto& info : infos)
        list.push_back(printer_of(info));
    return list;
}

Result<std::string> printer_identity(platform::Spooler& spooler, const std::string& name) {
    const auto installed = TRY(printers(spooler));
    bool found = false;
    // The comparison is exact, including case, and runs on names already passed through string().
    for (const auto& printer : installed)
        found = found || printer.name == name;
    if (!found)
        return fail("The printer is no longer installed.");
    const auto handle = TRY(open(spooler, name));
    const auto size = handle.printer().info_size();
    if (size < 1 || size > printer_information_limit) {
        return fail("Printer device identity is unavailable.");
    }
    const auto info = TRY(handle.printer().info(size));
    const auto port = device_part(info.port_name);
    const auto server = device_part(info.server_name);
    // A comma means the port field names several ports, so there is no single device to compare.
    // An empty port covers one that is missing, blank or not valid UTF-8.
    if (port.empty() || port.find(',') != std::string::npos) {
        return fail("Printer pooling or an unknown device port cannot be used in a printer group.");
    }
    // The server may be empty, and its colon stays: no server and port " USB001 " give
    // "windows::usb001".
    return "windows:" + server + ":" + port;
}

Result<Handle> open(platform::Spooler& spooler, const std::string& name) {
    auto printer = TRY(spooler.open(name));
    return Handle(std::move(printer));
}

}  // namespace windows_print
