#pragma once
// The queues of the print system with their level-2 facts, in the scheduler's order.
#include <cstddef>
#include <vector>

#include "platform/cups_spooler.hpp"
#include "platform/result.hpp"

namespace platform {

// One CUPS-Get-Printers request; a scheduler without queues gives the empty list.
Result<std::vector<PrinterInfo>> cups_printer_list();

// Bytes one record takes in the spooler's form: the fixed record and its texts as UTF-16 with NUL.
std::size_t info_bytes(const PrinterInfo& info);
std::size_t info_bytes(const std::vector<PrinterInfo>& infos);

}  // namespace platform
