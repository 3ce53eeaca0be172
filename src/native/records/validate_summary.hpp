#pragma once
// Checks the paper summary the driver's settings panel returned before a preset is changed with it.
#include <string_view>

#include "platform/result.hpp"
#include "state/preset.hpp"

namespace native {

// `printer_name` is the printer whose panel was opened.
Status validate_summary(const state::PrintSummary& summary, std::string_view printer_name);

}  // namespace native
