#pragma once
// The print spooler as the engine calls it: the installed printers with their level-2 facts, an
// open printer with its driver settings (DEVMODE-shaped bytes, devmode_layout.hpp) and device
// contexts made from such settings. Sizes are reported before any fill, as the spooler does, so
// that callers bound them before they allocate. Backed by CUPS (cups_spooler.hpp); tests replace it
// with doubles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/device_caps.hpp"
#include "platform/result.hpp"
#include "platform/settings_dialog.hpp"

namespace platform {

// The printer_status bits of a printer.
namespace printer_status {
inline constexpr std::uint32_t paused = 0x1;
inline constexpr std::uint32_t error = 0x2;
inline constexpr std::uint32_t paper_jam = 0x8;
inline constexpr std::uint32_t paper_out = 0x10;
inline constexpr std::uint32_t offline = 0x80;
}  // namespace printer_status

// The level-2 printer information the engine reads. Texts are the spooler's bytes, UTF-8 when they
// are valid; std::nullopt where the spooler gives none.
struct PrinterInfo {
    std::optional<std::string> printer_name{};
    std::optional<std::string> server_name{};  // empty for a queue of this machine's print system
    std::optional<std::string> port_name{};    // device URI without user information; a class lists
                                               // its members' devices separated by commas
    std::optional<std::string> driver_name{};  // make and model
    std::uint32_t status = 0;                  // printer_status bits
    std::uint32_t jobs = 0;                    // jobs pending or printing
};

// Answers of the settings calls, as DocumentPropertiesW gives them.
namespace settings_answer {
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int failed = -1;
}  // namespace settings_answer

// One open printer; closing it (the destructor) cannot fail.
class PrinterHandle {
  public:
    virtual ~PrinterHandle() = default;

    // Bytes the printer's information takes; 0 when it cannot be read.
    virtual std::size_t info_size() = 0;
    // The information, failing when it needs more than buffer_size bytes.
    virtual Result<PrinterInfo> info(std::size_t buffer_size) = 0;

    // Bytes the driver settings take; negative when the driver cannot say.
    virtual long settings_size() = 0;
    // Writes the driver's current defaults into out; settings_answer::ok or failed.
    virtual int default_settings(std::span<std::uint8_t> out) = 0;
    // Shows the printer's settings dialog starting from in, and writes the confirmed settings into
    // out; settings_answer::ok, cancel or failed.
    virtual int prompt_settings(std::span<std::uint8_t> out, std::span<const std::uint8_t> in) = 0;
};

class Spooler {
  public:
    virtual ~Spooler() = default;

    // Bytes the list of printers takes: 0 when there are none; the system error text when the print
    // system cannot be asked.
    virtual Result<std::size_t> printers_size() = 0;
    // The printers in the spooler's order, failing when they need more than buffer_size bytes.
    virtual Result<std::vector<PrinterInfo>> printers(std::size_t buffer_size) = 0;
    // The printer with this name, or the system error text.
    virtual Result<std::unique_ptr<PrinterHandle>> open(const std::string& name) = 0;
    // A device context for the printer with these settings; nullptr when the driver cannot make
    // one.
    virtual std::unique_ptr<DeviceContext> create_dc(const std::string& name,
                                                     std::span<const std::uint8_t> settings) = 0;
};

}  // namespace platform
