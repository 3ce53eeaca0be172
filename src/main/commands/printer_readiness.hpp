#pragma once
#include "native/records/printer.hpp"
#include "platform/result.hpp"

namespace app {

// Whether the printer can take a job now: no state reason names a blocking condition and the
// queue is not stopped.
Status printer_can_submit(const native::Printer& printer);

}  // namespace app
