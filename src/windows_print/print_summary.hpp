#pragma once
// The paper and printer facts a ticket yields, as presets show them.
#include <cstdint>
#include <span>

#include "native/records/helper_request.hpp"
#include "platform/result.hpp"
#include "state/preset.hpp"

namespace windows_print {

Result<state::PrintSummary> summary(const native::HelperRequest& request,
                                    std::span<const std::uint8_t> devmode, double paper_width_mm,
                                    double paper_height_mm);

}  // namespace windows_print
