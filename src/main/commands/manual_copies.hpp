#pragma once
// The copy count a user may ask for, checked first by the print-job flow: before the back-end lock
// is requested and before any job is recorded.
#include <cstdint>
#include <optional>

#include "platform/result.hpp"

namespace app {

// Absent (the preset's own count applies) or 1 to 99.
Status validate_manual_copies(std::optional<std::uint32_t> copies);

}  // namespace app
