// Any bytes: the metadata reader answers a value or one of its texts, and never reads out of
// bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "windows_print/image_metadata.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto metadata = windows_print::image_metadata::jpeg(std::span(data, size));
    if (metadata.ok()) {
        const auto orientation = metadata->orientation;
        if (orientation < 1 || orientation > 8)
            std::abort();
    } else if (metadata.error().empty()) {
        std::abort();
    }
    return 0;
}
