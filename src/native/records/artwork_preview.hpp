#pragma once
// A PNG preview of an artwork with the measurements of the artwork it shows.
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "native/records/document_info.hpp"

namespace native {

struct ArtworkPreview {
    std::vector<std::uint8_t> png;  // the whole file; in JSON one integer 0..255 per byte
    DocumentInfo document;
};

}  // namespace native

template <>
struct json::Record<native::ArtworkPreview> {
    static constexpr std::string_view name = "ArtworkPreview";
    static auto fields() {
        using T = native::ArtworkPreview;
        return std::tuple{required("png", &T::png), required("document", &T::document)};
    }
};
