// Any text: the strict reader parses or fails with a text, and the records read from outside files
// (the sheet-thumbnail cache holds an ArtworkPreview) take whatever it parsed without crashing.
// What reads back must write again and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/record.hpp"
#include "json/tree.hpp"
#include "json/value.hpp"
#include "native/records/artwork_preview.hpp"
#include "native/records/helper_response.hpp"

namespace {

template <class T>
void read_record(const json::Value& value, std::string_view text) {
    const auto record = json::from_value<T>(value, text);
    if (!record.ok())
        return;
    const std::string written = json::to_compact(*record);
    const auto again = json::from_text<T>(written);
    // Non-finite numbers cannot come from text, so what was read must read back.
    if (!again.ok() || json::to_compact(*again) != written)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = json::parse(text);
    if (!value.ok()) {
        if (value.error().empty())
            std::abort();
        return 0;
    }
    const auto tree = json::parse_tree(text);
    if (tree.ok())
        (void)json::dump_compact(*tree);
    read_record<native::ArtworkPreview>(*value, text);
    read_record<native::HelperResponse>(*value, text);
    return 0;
}
