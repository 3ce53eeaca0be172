/*
 * Builds identifiers from a prefix, the wall clock, the process id and a process-wide counter, and
 * checks identifiers against one byte rule. Identifiers and millisecond timestamps share one
 * conversion to nanoseconds, so both treat a clock before the epoch as 0.
 */
#include "state/ids.hpp"

#include <unistd.h>

#include <atomic>
#include <charconv>

namespace state {
namespace {

constexpr std::size_t max_id_bytes = 100;

std::atomic<std::uint64_t> NEXT_ID{0};

// system_clock counts signed 64-bit nanoseconds, so an unsigned 64-bit count holds every reading.
std::uint64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point clock) {
    const auto count =
        std::chrono::duration_cast<std::chrono::nanoseconds>(clock.time_since_epoch()).count();
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

void append_hex(std::string& out, std::uint64_t value) {
    char digits[16];
    // to_chars writes no leading zeros and no terminator; 16 digits hold the largest 64-bit value,
    // so the buffer cannot run out.
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out.append(digits, end);
}

bool id_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

std::string unique_id_at(std::string_view prefix, std::chrono::system_clock::time_point clock) {
    const std::uint64_t nanoseconds = nanoseconds_since_epoch(clock);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    // Two calls that read the same clock value still differ, as each takes its own counter value.
    const std::uint64_t counter = NEXT_ID.fetch_add(1, std::memory_order_seq_cst);
    std::string id;
    // Three hyphens and at most 16, 8 and 16 digits: the prefix "preset" gives at most 49 bytes,
    // within what valid_id accepts.
    id.reserve(prefix.size() + 3 + 16 + 8 + 16);
    id.append(prefix);
    id += '-';
    append_hex(id, nanoseconds);
    id += '-';
    append_hex(id, pid);
    id += '-';
    append_hex(id, counter);
    return id;
}

std::string unique_id(std::string_view prefix) {
    return unique_id_at(prefix, std::chrono::system_clock::now());
}

std::uint64_t milliseconds_since_epoch(std::chrono::system_clock::time_point clock) {
    return nanoseconds_since_epoch(clock) / 1'000'000;
}

std::uint64_t now_ms() {
    return milliseconds_since_epoch(std::chrono::system_clock::now());
}

bool valid_id(std::string_view id) {
    if (id.empty() || id.size() > max_id_bytes)
        return false;
    for (char c : id) {
        // Dots and slashes fail here, so an accepted id stays a single file name in snapshot_path.
        if (!id_byte(c))
            return false;
    }
    return true;
}

Status validate_id(std::string_view id) {
    if (!valid_id(id))
        return fail("Invalid preset identifier.");
    return {};
}

std::filesystem::path snapshot_path(const std::filesystem::path& root, std::string_view id) {
    std::string file_name(id);
    file_name += ".plist";
    return root / "snapshots" / file_name;
}

}  // namespace state
