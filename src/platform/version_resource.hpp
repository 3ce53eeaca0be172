#pragma once
// The Windows version API over our own reader: the VS_VERSIONINFO block of a PE image's resources
// (type 16, name 1, its first language) and the sub-block queries of VerQueryValueW.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/version_byte_source.hpp"

namespace platform {

// The version block's location in the file; none when the bytes hold no well-formed one.
struct VersionBlockPlace {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};
std::optional<VersionBlockPlace> find_version_block(const ByteSource& source);

// GetFileVersionInfoSizeW over bytes: the block's size, 0 when they hold none.
std::uint32_t version_info_size(const ByteSource& source);
// GetFileVersionInfoW over bytes: fills `buffer` with the block's first bytes; false when that
// fails.
bool version_info(const ByteSource& source, std::span<std::uint8_t> buffer);

// VerQueryValueW: the value of the node named by `sub_block` ("\" and keys joined by "\", keys
// compared ignoring ASCII case), and its reported length: UTF-16 units for a text node, bytes for
// a binary one. None when a node is missing or does not fit in its parent.
struct VersionValue {
    std::span<const std::uint8_t> bytes;
    std::uint32_t length = 0;
};
std::optional<VersionValue> query_version_value(std::span<const std::uint8_t> block,
                                                std::u16string_view sub_block);

}  // namespace platform
