/*
 * Turns each kind of failure into one line of text, looking up the system's wording only for codes
 * that belong to the system.
 */
#include "windows_print/engine_error.hpp"

#include <cstdio>

#include "platform/system_error.hpp"

namespace windows_print {
namespace {

// Other categories number their own conditions, so looking their values up as system codes would
// give unrelated text. A zero code means success and is excluded.
bool carries_system_code(const std::error_code& error) {
    return error && (error.category() == std::system_category() ||
                     error.category() == std::generic_category());
}

}  // namespace

std::string err(const PlatformError& error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(error.code));
    if (error.message.empty())
        return code;
    return error.message + " (" + code + ")";
}

std::string err(const std::error_code& error) {
    if (carries_system_code(error))
        return platform::system_error_text(error.value());
    return error.message();
}

std::string err(const std::system_error& error) {
    if (carries_system_code(error.code()))
        return platform::system_error_text(error.code().value());
    return error.what();
}

std::string err(const std::exception& error) {
    return error.what();
}

}  // namespace windows_print
