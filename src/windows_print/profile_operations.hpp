#pragma once
// The two colour-profile operations of the engine, which need no printer.
#include "json/tree.hpp"
#include "platform/result.hpp"

namespace windows_print {

// "inspect-profile" of {"profilePath": …}: the profile's name, colour space and class, and whether
// it can be the destination of the application's conversion. An unsuitable profile is an answer
// with `usableForPrinting` false; only a missing path or an unopenable, unreadable or short file
// fails.
Result<json::Tree> inspect_profile(const json::Tree& payload);

// "profile-paths": the standard sRGB profile's path, or no path when the system has none; never
// fails.
Result<json::Tree> profile_paths();

}  // namespace windows_print
