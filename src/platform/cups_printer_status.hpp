#pragma once
// The spooler's status bits of a queue, from its IPP printer-state and printer-state-reasons.
#include <cstdint>
#include <span>
#include <string>

#include "platform/spooler.hpp"

namespace platform {

// IPP printer-state 5 (stopped) or the reason "paused" pause the queue; "offline" (any severity)
// takes it offline; "media-jam" and "media-empty"/"media-needed" map to their bits; any other
// reason of severity "-error" is a printer error. Warnings and reports add nothing.
std::uint32_t status_bits(int printer_state, std::span<const std::string> reasons);

}  // namespace platform
