/*
 * Turns an OpenSSL failure into text; emptying the queue keeps leftover errors from being reported
 * for a later, unrelated failure.
 */
#include "platform/tls_error.hpp"

#include <openssl/err.h>

#include <array>

namespace platform {

std::string tls_error_text() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "TLS failure without an error code";
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

}  // namespace platform
