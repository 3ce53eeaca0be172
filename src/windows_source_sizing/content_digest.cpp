/*
 * Hashes an already open file in chunks, so memory use stays the same whatever the file's length.
 */
#include "windows_source_sizing/content_digest.hpp"

#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/system_error.hpp"

namespace windows_print::source_sizing {
namespace {

constexpr std::size_t chunk_bytes = 65536;

}  // namespace

Result<platform::Sha256Digest> digest(int descriptor) {
    // Earlier reads may have moved the position, so it is reset first; a descriptor that cannot
    // seek, such as a pipe, fails here.
    if (::lseek(descriptor, 0, SEEK_SET) < 0)
        return fail(platform::last_system_error_text());
    platform::Sha256 hasher;
    std::vector<std::uint8_t> chunk(chunk_bytes);
    for (;;) {
        // An interrupted read ends the digest too: nothing here is retried.
        const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
        if (count < 0)
            return fail(platform::last_system_error_text());
        if (count == 0)
            return hasher.finish();
        // A read may fill only part of the chunk, and bytes past count are left over from an
        // earlier read.
        hasher.update(std::span(chunk.data(), static_cast<std::size_t>(count)));
    }
}

}  // namespace windows_print::source_sizing
