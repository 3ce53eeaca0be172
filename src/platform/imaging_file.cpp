/*
 * Words failures with an eight-digit hexadecimal code and opens image files for binary reading.
 */
#include "platform/imaging_file.hpp"

#include <cerrno>
#include <cstring>

namespace platform::imaging {

std::string coded(std::string message, std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return message + " (" + text + ")";
}

Result<File> open_for_reading(const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "rb"));
    // Every failed open carries the same code; only the errno text tells causes apart.
    if (!file)
        return fail(coded(std::strerror(errno), file_error_code));
    return file;
}

}  // namespace platform::imaging
