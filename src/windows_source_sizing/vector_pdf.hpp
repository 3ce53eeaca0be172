#pragma once
// A source PDF rewritten so that every page has exactly its fitted sheet size, without rasterising:
// each page's drawing moves unchanged into a form XObject that the new page draws with one matrix.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/result.hpp"
#include "windows_source_sizing/sheet_geometry.hpp"

namespace windows_print::source_sizing {

// The bytes of the whole rewritten document (at most 512 MiB).
Result<std::vector<std::uint8_t>> vector_pdf(const std::filesystem::path& source,
                                             const Target& target);

}  // namespace windows_print::source_sizing
