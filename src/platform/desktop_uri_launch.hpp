#pragma once
// Hands an address to the desktop's default handler of its scheme (GIO), without waiting for that
// application; the address reaches no shell.
#include <string>

namespace platform {

// True when a handler was launched.
bool launch_default_for_uri(const std::string& uri);

}  // namespace platform
