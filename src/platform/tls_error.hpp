#pragma once
// OpenSSL's text for the oldest error on this thread's queue, which it then empties.
#include <string>

namespace platform {

std::string tls_error_text();

}  // namespace platform
