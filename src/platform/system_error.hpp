#pragma once
#include <string>

namespace platform {

// The system's message for an errno value, then " (os error N)".
std::string system_error_text(int error_number);

// system_error_text of the calling thread's errno.
std::string last_system_error_text();

}  // namespace platform
