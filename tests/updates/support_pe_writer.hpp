#pragma once
// A writer of small PE files with a version resource, and of the VS_VERSIONINFO nodes inside it,
// for installers that no linker would make: nodes that overrun their parents, fields too long,
// offsets past the file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pe_writer {

using Bytes = std::vector<std::uint8_t>;

struct Node {
    std::u16string key{};
    bool text = true;
    Bytes value{};                                // UTF-16LE for text
    std::optional<std::uint16_t> value_length{};  // as written; else from the value
    std::vector<Node> children{};
    std::optional<std::uint16_t> length{};  // as written; else the node's size
};

Bytes utf16(const std::u16string& text, bool with_nul = true);
Bytes encode(const Node& node);

Node string_value(const std::u16string& name, const std::u16string& value);
// VS_VERSIONINFO with one string table of these strings and a translation of these bytes.
Node version_info(const std::u16string& table, std::vector<Node> strings, Bytes translation);
Bytes translation(std::uint16_t language, std::uint16_t code_page);

struct Layout {
    Bytes block{};                                  // the version block's bytes
    std::optional<std::uint32_t> size{};            // the data entry's size; else the block's
    std::uint32_t data_rva_shift = 0;               // added to the data entry's address
    std::optional<std::uint32_t> directory_size{};  // the resource directory's; else the section's
    std::uint32_t type_id = 16;
    std::uint32_t name_id = 1;
    bool no_resource_directory = false;
};
Bytes pe_file(const Layout& layout);

}  // namespace pe_writer
