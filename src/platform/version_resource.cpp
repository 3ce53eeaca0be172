/*
 * Finds the version resource in a Windows executable and looks up values in it, with no system
 * call for either. find_version_block goes from the headers to the section table, down three
 * levels of the resource directory and on to the data record; version_info_size and version_info
 * each repeat that walk. A caller takes the size, has the block copied into a buffer and passes
 * that buffer to query_version_value, which follows a backslash-separated path through the nested
 * nodes. Offsets and lengths come from the file, so they are checked against their enclosing range
 * before use, and a mismatch gives no result.
 */
#include "platform/version_resource.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace platform {

namespace {

// The ids looked up at the first and second level of the resource directory.
constexpr std::uint32_t kVersionType = 16;
constexpr std::uint32_t kVersionName = 1;
// Set in an entry's target when it leads to another directory, clear when it leads to a data
// record.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::size_t kResourceDataIndex = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kMaxSections = 96;  // the PE format's own limit

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> read_at(const ByteSource& source, std::uint64_t at) {
    std::array<std::uint8_t, N> bytes{};
    if (!source.read(at, bytes))
        return std::nullopt;
    return bytes;
}

// Does not check the range: the caller makes sure that at + 1 lies inside `bytes`.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(le16(bytes, at)) |
           static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

struct Section {
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;
};

// The file offset of `size` bytes at `rva`, all inside one section's bytes in the file.
std::optional<std::uint64_t> file_offset(const std::vector<Section>& sections, std::uint64_t rva,
                                         std::uint64_t size, std::uint64_t file_size) {
    for (const Section& section : sections) {
        if (rva < section.virtual_address)
            continue;
        // With a section at address 0x2000 whose 0x600 bytes start at file offset 0x400, rva
        // 0x2100 is 0x100 inside and gives offset 0x500.
        const std::uint64_t inside = rva - section.virtual_address;
        // Only bytes stored in the file count; a section can be larger in memory, and that tail
        // has no file offset.
        if (inside > section.raw_size || section.raw_size - inside < size)
            continue;
        const std::uint64_t offset = section.raw_offset + inside;
        // The section header may claim more than the file holds, so the range is checked against
        // the real size too.
        if (offset > file_size || file_size - offset < size)
            return std::nullopt;
        return offset;
    }
    return std::nullopt;
}

struct Headers {
    std::vector<Section> sections;
    std::uint32_t resource_rva = 0;
    std::uint32_t resource_size = 0;
};

// Follows the chain of headers, each located by the one before: the DOS header holds the offset of
// the PE header at 0x3C, the optional header comes 24 bytes after that, and the section table
// follows the optional header.
std::optional<Headers> read_headers(const ByteSource& source) {
    const auto dos = read_at<64>(source, 0);
    if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z')
        return std::nullopt;
    const std::uint64_t pe = le32(*dos, 0x3C);
    const auto coff = read_at<24>(source, pe);
    if (!coff || le32(*coff, 0) != 0x00004550u)
        return std::nullopt;
    const std::uint16_t section_count = le16(*coff, 6);
    const std::uint16_t optional_size = le16(*coff, 20);
    if (section_count == 0 || section_count > kMaxSections)
        return std::nullopt;
    const std::uint64_t optional_at = pe + 24;
    std::vector<std::uint8_t> optional(optional_size);
    if (optional_size < 2 || !source.read(optional_at, optional))
        return std::nullopt;
    const std::uint16_t magic = le16(optional, 0);
    // The data directories start at byte 112 of the optional header for PE32+ and at 96 for PE32;
    // any other magic is refused. The number of directories stands in the four bytes just before
    // them.
    const std::size_t directories_at = magic == 0x20b ? 112 : magic == 0x10b ? 96 : 0;
    if (directories_at == 0 || optional.size() < directories_at)
        return std::nullopt;
    const std::uint32_t directory_count = le32(optional, directories_at - 4);
    const std::size_t resource_entry = directories_at + kResourceDataIndex * 8;
    // Each directory entry takes 8 bytes, so in PE32+ the resource entry lies at 112 + 16 = 128
    // and the header must have at least 136 bytes.
    if (directory_count <= kResourceDataIndex || optional.size() < resource_entry + 8)
        return std::nullopt;
    Headers headers;
    headers.resource_rva = le32(optional, resource_entry);
    headers.resource_size = le32(optional, resource_entry + 4);
    std::vector<std::uint8_t> table(section_count * kSectionHeaderSize);
    // The table's place follows from the declared size of the optional header, not from the size
    // its format would suggest.
    if (!source.read(optional_at + optional_size, table))
        return std::nullopt;
    for (std::size_t i = 0; i < section_count; ++i) {
        const std::size_t at = i * kSectionHeaderSize;
        headers.sections.push_back(
            {le32(table, at + 12), le32(table, at + 16), le32(table, at + 20)});
    }
    return headers;
}

// The resource tree lies in [base, base + size) of the file; entries point into it.
struct ResourceTree {
    // Held by reference, so the source has to outlive the tree.
    const ByteSource& source;
    std::uint64_t base;
    std::uint32_t size;

    // The entry of a directory at `offset` whose id is `id`, or its first entry when none is
    // given: the entry's target offset with the subdirectory bit.
    std::optional<std::uint32_t> entry(std::uint32_t offset,
                                       std::optional<std::uint32_t> id) const {
        if (offset > size || size - offset < 16)
            return std::nullopt;
        const auto header = read_at<16>(source, base + offset);
        if (!header)
            return std::nullopt;
        // Entries known by name come first, then those known by id; the header counts them
        // separately.
        const std::uint32_t count =
            static_cast<std::uint32_t>(le16(*header, 12)) + le16(*header, 14);
        // Compared by division so that a large count cannot overflow: in a tree of 0x100 bytes a
        // directory at 0xC0 leaves 64 - 16 = 48 bytes, room for 6 entries.
        if ((size - offset - 16) / 8 < count)
            return std::nullopt;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto item = read_at<8>(source, base + offset + 16 + std::size_t{i} * 8);
            if (!item)
                return std::nullopt;
            if (!id || le32(*item, 0) == *id)
                return le32(*item, 4);
        }
        return std::nullopt;
    }

    std::optional<std::uint32_t> subdirectory(std::uint32_t offset, std::uint32_t id) const {
        const auto target = entry(offset, id);
        if (!target || (*target & kSubdirectoryBit) == 0)
            return std::nullopt;
        return *target & ~kSubdirectoryBit;
    }
};

}  // namespace

// Descends a fixed number of levels, so directory offsets that point back at each other cannot
// make it loop.
std::optional<VersionBlockPlace> find_version_block(const ByteSource& source) {
    const auto headers = read_headers(source);
    if (!headers || headers->resource_size < 16)
        return std::nullopt;
    const auto base = file_offset(headers->sections, headers->resource_rva, headers->resource_size,
                                  source.size());
    if (!base)
        return std::nullopt;
    const ResourceTree tree{source, *base, headers->resource_size};
    const auto names = tree.subdirectory(0, kVersionType);
    const auto languages = names ? tree.subdirectory(*names, kVersionName) : std::nullopt;
    // The last level is the language; whichever comes first is taken.
    const auto data = languages ? tree.entry(*languages, std::nullopt) : std::nullopt;
    // The target must be a data record, and its 16 bytes must lie inside the tree.
    if (!data || (*data & kSubdirectoryBit) != 0 || *data > tree.size || tree.size - *data < 16)
        return std::nullopt;
    const auto record = read_at<16>(source, tree.base + *data);
    if (!record)
        return std::nullopt;
    const std::uint32_t size = le32(*record, 4);
    // The record gives an address in the loaded image, not an offset within the tree, so it goes
    // through the section table again.
    const auto offset = file_offset(headers->sections, le32(*record, 0), size, source.size());
    if (!offset || size == 0)
        return std::nullopt;
    return VersionBlockPlace{*offset, size};
}

// 0 stands for no version block; find_version_block refuses empty ones, so the two cannot be
// confused.
std::uint32_t version_info_size(const ByteSource& source) {
    const auto place = find_version_block(source);
    return place ? place->size : 0;
}

bool version_info(const ByteSource& source, std::span<std::uint8_t> buffer) {
    const auto place = find_version_block(source);
    if (!place)
        return false;
    // A buffer that is too small gets the beginning of the block and the answer is still true; in
    // a larger one the bytes beyond the block are left alone.
    const std::size_t count = std::min<std::size_t>(buffer.size(), place->size);
    return source.read(place->offset, buffer.first(count));
}

namespace {

// Three 16-bit numbers: the node's whole length, the length of its value, and its type, where 1
// means text.
constexpr std::size_t kNodeHeader = 6;

// Rounds up to a multiple of four, counted from the start of the block: 38 becomes 40, and 40
// stays.
std::size_t align4(std::size_t at) {
    return (at + 3) & ~std::size_t{3};
}

char16_t ascii_lower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// One node of the block: [start, end) with its key and value inside.
struct Node {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t key_at = 0;
    // In 16-bit units, without the terminating zero.
    std::size_t key_units = 0;
    std::size_t value_at = 0;
    std::size_t value_bytes = 0;
    // As stored in the node: 16-bit units for text, bytes otherwise.
    std::uint32_t value_length = 0;
    // May lie at or beyond `end`, which means there are no children.
    std::size_t children_at = 0;
};

// The node at `start` that must end by `limit`; none when it is under 6 bytes, overruns its
// parent or its key or value overrun it.
std::optional<Node> node_at(std::span<const std::uint8_t> block, std::size_t start,
                            std::size_t limit) {
    if (start > limit || limit - start < kNodeHeader)
        return std::nullopt;
    const std::uint16_t length = le16(block, start);
    // At least the header's size, so stepping from one sibling to the next always moves forward.
    if (length < kNodeHeader || length > limit - start)
        return std::nullopt;
    Node node{start, start + length};
    const std::uint16_t value_length = le16(block, start + 2);
    const bool text = le16(block, start + 4) == 1;
    node.key_at = start + kNodeHeader;
    std::size_t at = node.key_at;
    while (true) {
        // The key must end with a zero inside the node; the scan stops here rather than run into
        // the next one.
        if (node.end - at < 2)
            return std::nullopt;
        if (le16(block, at) == 0)
            break;
        at += 2;
    }
    node.key_units = (at - node.key_at) / 2;
    // For a 15-unit key in a node at 0, the key starts at 6, its terminator is at 36, and the
    // value begins at 38 rounded up to 40.
    node.value_at = align4(at + 2);
    // A text value of length 5 takes 10 bytes.
    node.value_bytes = text ? std::size_t{value_length} * 2 : value_length;
    node.value_length = value_length;
    if (node.value_at > node.end || node.end - node.value_at < node.value_bytes)
        return std::nullopt;
    node.children_at = align4(node.value_at + node.value_bytes);
    return node;
}

bool key_is(std::span<const std::uint8_t> block, const Node& node, std::u16string_view key) {
    if (node.key_units != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto unit = static_cast<char16_t>(le16(block, node.key_at + i * 2));
        if (ascii_lower(unit) != ascii_lower(key[i]))
            return false;
    }
    return true;
}

std::optional<Node> child_named(std::span<const std::uint8_t> block, const Node& parent,
                                std::u16string_view key) {
    for (std::size_t at = parent.children_at; at < parent.end;) {
        const auto child = node_at(block, at, parent.end);
        // A sibling can be found only through the length of the one before it, so a malformed
        // child ends the search.
        if (!child)
            return std::nullopt;
        if (key_is(block, *child, key))
            return child;
        // A node's length leaves out the padding that follows it.
        at = align4(child->end);
    }
    return std::nullopt;
}

}  // namespace

// An empty path, or one of backslashes alone, answers the root node's value. The result points
// into `block` and is valid only as long as those bytes are.
std::optional<VersionValue> query_version_value(std::span<const std::uint8_t> block,
                                                std::u16string_view sub_block) {
    auto node = node_at(block, 0, block.size() & ~std::size_t{1});
    while (node && !sub_block.empty()) {
        // A run of backslashes counts as one separator, and trailing ones are ignored.
        while (!sub_block.empty() && sub_block.front() == u'\\')
            sub_block.remove_prefix(1);
        if (sub_block.empty())
            break;
        // Without another backslash find answers npos, which is cut to the length so that the rest
        // of the path is the key. For \A\B the rounds look up A, then B among A's children.
        const std::size_t split = std::min(sub_block.find(u'\\'), sub_block.size());
        node = child_named(block, *node, sub_block.substr(0, split));
        sub_block.remove_prefix(split);
    }
    if (!node)
        return std::nullopt;
    return VersionValue{block.subspan(node->value_at, node->value_bytes), node->value_length};
}

}  // namespace platform
