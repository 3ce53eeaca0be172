#pragma once
#include <string>

namespace platform {

// The print system's last error on this thread: "<message> (0xHHHHHHHH)" with the IPP status code,
// the form every system error of the engine takes.
std::string cups_error_text();

// The print system's text for a queue that does not exist.
inline constexpr const char* queue_not_found_text =
    "The printer or class does not exist. (0x00000406)";

}  // namespace platform
