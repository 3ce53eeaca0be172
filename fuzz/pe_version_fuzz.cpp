// Any bytes as an installer: the PE reader finds a version block or none, and every query of the
// identity strings stays inside the block, without a crash, a hang or a read past the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/version_byte_source.hpp"
#include "platform/version_resource.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const platform::BufferByteSource source(bytes);
    const auto place = platform::find_version_block(source);
    // The bytes themselves as a version block, too: the walk must hold for any block.
    std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
    if (place && place->size <= 1'048'576) {
        block.assign(place->size, 0);
        if (!source.read(place->offset, block))
            __builtin_trap();
    }
    for (const char16_t* path :
         {u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\ProductName",
          u"\\StringFileInfo\\040904b0\\ProductVersion", u"\\"}) {
        const auto value = platform::query_version_value(block, path);
        if (value && (value->bytes.data() < block.data() ||
                      value->bytes.data() + value->bytes.size() > block.data() + block.size()))
            __builtin_trap();
    }
    return 0;
}
