#pragma once
// Saved driver settings: the ticket file of a preset, its loader with every check in order, the
// printer's defaults and its driver name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "windows_print/printers.hpp"

namespace windows_print {

struct Ticket {
    std::uint32_t version = 1;
    std::string printer;
    std::string driver;
    std::string devmode;  // standard Base64
    std::string sha256;   // of the DEVMODE bytes, lowercase hexadecimal
};

// The ticket of these settings, as the settings dialog saves it.
Ticket make_ticket(const std::string& printer, const std::string& driver_name,
                   std::span<const std::uint8_t> devmode);

// The DEVMODE bytes to print with. Without a ticket file, the printer's defaults unless a ticket is
// required.
Result<std::vector<std::uint8_t>> ticket(const native::HelperRequest& request, const Handle& handle,
                                         bool ticket_required);

// The driver's current default settings.
Result<std::vector<std::uint8_t>> default_mode(const Handle& handle);

// The printer's driver name.
Result<std::string> driver(const Handle& handle);

}  // namespace windows_print

template <>
struct json::Record<windows_print::Ticket> {
    static constexpr std::string_view name = "Ticket";
    static auto fields() {
        using T = windows_print::Ticket;
        return std::tuple{required("version", &T::version), required("printer", &T::printer),
                          required("driver", &T::driver), required("devmode", &T::devmode),
                          required("sha256", &T::sha256)};
    }
};
