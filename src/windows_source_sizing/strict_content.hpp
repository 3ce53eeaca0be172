#pragma once
// A page's content streams joined into one buffer, read with depth and size limits.
#include <string>

#include "platform/qpdf_object_model.hpp"
#include "platform/result.hpp"

namespace windows_print::source_sizing::strict_content {

// The most bytes of content one page may hold, all its streams together.
inline constexpr std::size_t page_content_limit = std::size_t{512} << 20;

// Appends the decoded bytes of a Contents value (null, a stream, or an array of such values nested
// up to 128 deep; `depth` is 0 for the page's own entry) to `buffer`, each stream followed by a
// line feed. At most 2^20 values are visited in all.
Status append(const platform::PdfObject& contents, std::string& buffer, int depth);

}  // namespace windows_print::source_sizing::strict_content
