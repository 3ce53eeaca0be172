#pragma once
// Page attributes that a page takes from its ancestors in the page tree, read with limits.
#include <optional>
#include <string_view>

#include "platform/qpdf_object_model.hpp"
#include "platform/result.hpp"

namespace windows_print::source_sizing {

// A copy of the attribute's value from the page or its nearest ancestor that has it, looked up in
// at most 128 dictionaries; nothing when none of them has it.
Result<std::optional<platform::PdfObject>> inherited(const platform::PdfObject& page,
                                                     std::string_view key);

}  // namespace windows_print::source_sizing
