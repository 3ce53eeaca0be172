#pragma once
// The one rule by which a failure of a library or of the operating system becomes the user's text.
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>

namespace windows_print {

// A failure of the operating system or of a platform service, with its 32-bit status code and the
// system's message for it (empty when the system has none).
struct PlatformError {
    std::uint32_t code = 0;
    std::string message;
};

// "<message> (0xHHHHHHHH)", or the code alone when there is no message.
std::string err(const PlatformError& error);

// A file (input/output) error: the system error text "<message> (os error N)" when it carries a
// system code, else its own description.
std::string err(const std::error_code& error);
std::string err(const std::system_error& error);

// JSON, PDF-library and Base64 errors: the library's own description, unchanged.
std::string err(const std::exception& error);

}  // namespace windows_print
