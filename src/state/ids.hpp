#pragma once
// Generated identifiers, the millisecond clock and the one identifier rule of the app.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace state {

// prefix-nanoseconds-pid-counter, the numbers in lowercase hexadecimal; unique within a process
// through one shared counter, and across processes through the pid.
std::string unique_id(std::string_view prefix);
// The same for a given reading of the wall clock.
std::string unique_id_at(std::string_view prefix, std::chrono::system_clock::time_point clock);

// Milliseconds since the Unix epoch; 0 when the clock reads earlier.
std::uint64_t now_ms();
std::uint64_t milliseconds_since_epoch(std::chrono::system_clock::time_point clock);

// 1 to 100 bytes, each an ASCII letter, digit, hyphen or underscore.
bool valid_id(std::string_view id);
Status validate_id(std::string_view id);

// root/snapshots/<id>.plist; checks nothing.
std::filesystem::path snapshot_path(const std::filesystem::path& root, std::string_view id);

}  // namespace state
