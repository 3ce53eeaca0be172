/*
 * Formats libcups' last error as text, falling back to the bare code when there is no message.
 */
#include "platform/cups_error.hpp"

#include <cups/cups.h>

#include <cstdio>

namespace platform {

std::string cups_error_text() {
    // Ten characters and the terminator fit, as in 0x00000406.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(cupsLastError()));
    const char* message = cupsLastErrorString();
    if (message == nullptr || *message == '\0')
        return code;
    return std::string(message) + " (" + code + ")";
}

}  // namespace platform
