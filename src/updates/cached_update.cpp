/*
 * Turns a bounded read and a JSON parse into one optional record, so callers cannot tell a missing
 * file from a damaged one.
 */
#include "updates/cached_update.hpp"

#include "updates/bounded_file.hpp"

namespace updates {

std::optional<Cached> read_cached(const std::filesystem::path& file) {
    const BoundedRead read = read_bounded(file, max_record_bytes);
    if (read.error_number != 0)
        return std::nullopt;
    auto record = json::from_text<Cached>(read.bytes);
    if (!record)
        return std::nullopt;
    return std::move(record).take();
}

}  // namespace updates
