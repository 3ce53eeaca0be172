// Any bytes: the preview check accepts or refuses with its one text, and never reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "native/records/validate_thumbnail_png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Status status = native::validate_thumbnail_png(std::span(data, size));
    if (!status.ok() && status.error() != "The native artwork preview was not a valid PNG image.") {
        std::abort();
    }
    return 0;
}
