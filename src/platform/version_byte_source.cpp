/*
 * Copies ranges out of a byte span, checking by subtraction so that a huge offset cannot wrap
 * round the test.
 */
#include "platform/version_byte_source.hpp"

#include <cstring>

namespace platform {

bool BufferByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > bytes_.size() || bytes_.size() - offset < out.size())
        return false;
    if (!out.empty())
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
}

}  // namespace platform
