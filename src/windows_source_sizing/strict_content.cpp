#include "windows_source_sizing/strict_content.hpp"

namespace windows_print::source_sizing::strict_content {
namespace {

constexpr int deepest_nesting = 128;
// Far more content streams than any page carries, and still walked in well under a second.
constexpr std::size_t most_visited_values = std::size_t{1} << 20;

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

// Counts every value the walk reaches: arrays that name one array twice at each level would
// otherwise make a few kilobytes stand for 2^depth visits of nulls and empty arrays.
struct Walk {
    std::string& buffer;
    std::size_t visits_left = most_visited_values;
};

Status walk(const platform::PdfObject& contents, Walk& state, int depth) {
    if (depth > deepest_nesting)
        return fail("PDF content references are too deep.");
    if (state.visits_left == 0)
        return fail("PDF page content exceeds the safe limit.");
    --state.visits_left;
    switch (contents.type()) {
        case platform::PdfType::null:
            return {};
        case platform::PdfType::array:
            for (std::size_t index = 0; index < contents.size(); ++index) {
                TRY(walk(contents.item(index), state, depth + 1));
            }
            return {};
        case platform::PdfType::stream:
            return append_stream(contents, state.buffer);
        default:
            return fail("PDF page has invalid content streams.");
    }
}

}  // namespace

Status append(const platform::PdfObject& contents, std::string& buffer, int depth) {
    Walk state{buffer};
    return walk(contents, state, depth);
}

}  // namespace windows_print::source_sizing::strict_content
