/*
 * Builds small PE files in memory whose resource section holds a version block. A tree of nodes is
 * turned into nested version records by encode, and pe_file wraps the resulting block in resource
 * directories and headers. Optional fields in the node and the layout replace computed sizes, so a
 * caller can also produce files whose sizes are wrong. Numbers are written little-endian at fixed
 * offsets.
 */
#include "updates/support_pe_writer.hpp"

#include <algorithm>

namespace pe_writer {

namespace {

// Overwrites bytes that already exist and never grows the buffer, so at + 1 must lie inside it.
// Bits above the low 16 are dropped.
void put16(Bytes& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

void pad4(Bytes& out) {
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The section is mapped at 0x1000 but stored at 0x200, so address 0x1058 is found at file offset
// 0x258.
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionOffset = 0x200;

}  // namespace

Bytes utf16(const std::u16string& text, bool with_nul) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (with_nul) {
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// Padding is counted from the start of each node's own buffer. That stays correct after nesting
// because a child is appended only at a multiple of four.
Bytes encode(const Node& node) {
    Bytes out(6, 0);
    const Bytes key = utf16(node.key);
    out.insert(out.end(), key.begin(), key.end());
    pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const Node& child : node.children) {
        pad4(out);
        const Bytes bytes = encode(child);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Text is measured in 16-bit units and binary data in bytes: 8 bytes of text give 4, the
    // 52-byte block of version_info gives 52.
    const auto value_length =
        static_cast<std::uint16_t>(node.text ? node.value.size() / 2 : node.value.size());
    // Written last, once the children are in and the size is known.
    put16(out, 0, node.length.value_or(static_cast<std::uint16_t>(out.size())));
    put16(out, 2, node.value_length.value_or(value_length));
    put16(out, 4, node.text ? 1 : 0);
    return out;
}

Node string_value(const std::u16string& name, const std::u16string& value) {
    return Node{.key = name, .value = utf16(value)};
}

Bytes translation(std::uint16_t language, std::uint16_t code_page) {
    return {static_cast<std::uint8_t>(language), static_cast<std::uint8_t>(language >> 8),
            static_cast<std::uint8_t>(code_page), static_cast<std::uint8_t>(code_page >> 8)};
}

Node version_info(const std::u16string& table, std::vector<Node> strings, Bytes languages) {
    Node string_table{.key = table, .children = std::move(strings)};
    Node string_info{.key = u"StringFileInfo", .children = {std::move(string_table)}};
    Node var{.key = u"Translation", .text = false, .value = std::move(languages)};
    Node var_info{.key = u"VarFileInfo", .children = {std::move(var)}};
    return Node{.key = u"VS_VERSION_INFO",
                .text = false,
                .value = Bytes(52, 0),
                .children = {std::move(string_info), std::move(var_info)}};
}

Bytes pe_file(const Layout& layout) {
    // The resource section: three directories of one entry each, a data entry, the block.
    Bytes section(16 * 3 + 8 * 3 + 16, 0);
    // Writes one directory with a single numeric entry, 16 + 8 = 24 bytes, so the three start at
    // 0, 24 and 48 and the data entry at 72.
    auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        put16(section, at + 14, 1);
        put32(section, at + 16, id);
        put32(section, at + 20, target);
    };
    // The high bit marks a target that is another directory; the third entry lacks it and so
    // points to the data entry.
    directory(0, layout.type_id, 0x80000000u | 24);
    directory(24, layout.name_id, 0x80000000u | 48);
    directory(48, 0x409, 72);
    const std::uint32_t block_at = 88;
    // A data entry holds an address in the mapped image, not an offset in the section: 0x1000 + 88
    // = 0x1058 without a shift.
    put32(section, 72, kSectionRva + block_at + layout.data_rva_shift);
    put32(section, 76, layout.size.value_or(static_cast<std::uint32_t>(layout.block.size())));
    section.insert(section.end(), layout.block.begin(), layout.block.end());
    pad4(section);

    Bytes file(kSectionOffset + section.size(), 0);
    std::copy(section.begin(), section.end(), file.begin() + kSectionOffset);
    file[0] = 'M';
    file[1] = 'Z';
    put32(file, 0x3C, 0x40);
    const std::size_t pe = 0x40;
    file[pe] = 'P';
    file[pe + 1] = 'E';
    put16(file, pe + 4, 0x8664);
    put16(file, pe + 6, 1);     // one section
    put16(file, pe + 20, 240);  // optional header size of PE32+
    const std::size_t optional = pe + 24;
    put16(file, optional, 0x20b);
    put32(file, optional + 108, 16);  // data directories
    if (!layout.no_resource_directory) {
        // The directory table starts at 112 with 8 bytes per entry, and resources are entry 2,
        // hence the 16.
        put32(file, optional + 112 + 16, kSectionRva);
        put32(file, optional + 112 + 20,
              layout.directory_size.value_or(static_cast<std::uint32_t>(section.size())));
    }
    // The section header starts at 64 + 24 + 240 = 328 and takes 40 bytes, so it ends at 368,
    // before the section data at 512.
    const std::size_t header = optional + 240;
    for (std::size_t i = 0; i < 5; ++i)
        file[header + i] = static_cast<std::uint8_t>(".rsrc"[i]);
    put32(file, header + 8, static_cast<std::uint32_t>(section.size()));
    put32(file, header + 12, kSectionRva);
    put32(file, header + 16, static_cast<std::uint32_t>(section.size()));
    put32(file, header + 20, kSectionOffset);
    return file;
}

}  // namespace pe_writer
