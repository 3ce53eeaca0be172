#pragma once
// The printers installed on the machine: the list with ids, states and reasons; the id of a printer
// name; the device identity printer groups compare; and an open printer for the other operations.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/records/printer.hpp"
#include "platform/result.hpp"
#include "platform/spooler.hpp"

namespace windows_print {

// An open printer; dropping it closes the printer, and a failure to close is ignored.
class Handle {
  public:
    explicit Handle(std::unique_ptr<platform::PrinterHandle> printer)
        : printer_(std::move(printer)) {}

    platform::PrinterHandle& printer() const { return *printer_; }

  private:
    std::unique_ptr<platform::PrinterHandle> printer_;
};

// Text from the spooler: a missing text, or one that is not valid UTF-8, is the empty text.
std::string string(const std::optional<std::string>& text);

// "win-" and the 64 lowercase hexadecimal digits of the SHA-256 of the name's UTF-8 bytes.
std::string printer_id(const std::string& name);

// The installed printers in the spooler's order, unsorted, duplicates kept.
Result<std::vector<native::Printer>> printers(platform::Spooler& spooler);

// "windows:" + server + ":" + port of the printer with exactly this name.
Result<std::string> printer_identity(platform::Spooler& spooler, const std::string& name);

Result<Handle> open(platform::Spooler& spooler, const std::string& name);

}  // namespace windows_print
