#pragma once
// The answer of preparing a source at a chosen sheet size.
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "native/records/document_info.hpp"

namespace artwork {

struct SizedArtwork {
    std::string path;               // the new PDF's canonical path as text
    native::DocumentInfo document;  // measured from the new PDF, each page the sheet size
    std::string original_name;      // the source's file name with its extension
};

}  // namespace artwork

template <>
struct json::Record<artwork::SizedArtwork> {
    static constexpr std::string_view name = "SizedArtwork";
    static auto fields() {
        using T = artwork::SizedArtwork;
        return std::tuple{required("path", &T::path), required("document", &T::document),
                          required("originalName", &T::original_name)};
    }
};
