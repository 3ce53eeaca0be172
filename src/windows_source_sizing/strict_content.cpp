#include "windows_source_sizing/strict_content.hpp"

namespace windows_print::source_sizing::strict_content {
namespace {

constexpr int deepest_nesting = 128;

Status append_stream(const platform::PdfObject& stream, std::string& buffer) {
    const std::size_t budget =
        buffer.size() < page_content_limit ? page_content_limit - buffer.size() : 0;
    if (stream.has("Filter")) {
        const auto read = stream.append_decoded_data(buffer, budget);
        if (!read)
            return fail("PDF page content could not be decoded: " + read.error());
        if (*read == platform::PdfStreamRead::over_limit) {
            return fail(
                "PDF page content could not be decoded: the decoded content exceeds the safe "
                "limit");
        }
    } else {
        const auto read = TRY(stream.append_raw_data(buffer, budget));
        if (read == platform::PdfStreamRead::over_limit) {
            return fail("PDF content exceeds the safe limit.");
        }
    }
    buffer.push_back('\n');
    return {};
}

}  // namespace

Status append(const platform::PdfObject& contents, std::string& buffer, int depth) {
    if (depth > deepest_nesting)
        return fail("PDF content references are too deep.");
    switch (contents.type()) {
        case platform::PdfType::null:
            return {};
        case platform::PdfType::array:
            for (std::size_t index = 0; index < contents.size(); ++index) {
                TRY(append(contents.item(index), buffer, depth + 1));
            }
            return {};
        case platform::PdfType::stream:
            return append_stream(contents, buffer);
        default:
            return fail("PDF page has invalid content streams.");
    }
}

}  // namespace windows_print::source_sizing::strict_content
