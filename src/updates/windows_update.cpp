#include "updates/windows_update.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/version_resource.hpp"

namespace windows_update {

namespace {

constexpr std::uint32_t kMaxInfoSize = 1'048'576;
constexpr std::uint32_t kMaxFieldUnits = 4096;

std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

Result<platform::VersionValue> query(std::span<const std::uint8_t> block,
                                     std::u16string_view sub_block) {
    auto value = platform::query_version_value(block, sub_block);
    if (!value)
        return fail("The update installer identity is incomplete.");
    return *value;
}

std::u16string hex4(std::uint16_t number) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::u16string text(4, u'0');
    for (int i = 3; i >= 0; --i, number >>= 4)
        text[static_cast<std::size_t>(i)] = static_cast<char16_t>(digits[number & 0xF]);
    return text;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code_point >> 18);
        out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

Result<std::string> utf8_of(std::span<const std::uint8_t> bytes, std::size_t units) {
    std::string text;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint16_t unit = le16(bytes, i * 2);
        std::uint32_t code_point = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint16_t low = le16(bytes, (i + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code_point = 0x10000 + ((unit - 0xD800u) << 10) + (low - 0xDC00u);
                ++i;
            }
        }
        if (code_point >= 0xD800 && code_point <= 0xDFFF)
            return fail("Invalid installer identity text.");
        append_utf8(text, code_point);
    }
    return text;
}

Result<std::string> string_value(std::span<const std::uint8_t> block, const std::u16string& table,
                                 std::u16string_view name) {
    const std::u16string path = u"\\StringFileInfo\\" + table + u"\\" + std::u16string(name);
    const platform::VersionValue value = TRY(query(block, path));
    if (value.length < 1 || value.length > kMaxFieldUnits ||
        value.bytes.size() < std::size_t{value.length} * 2)
        return fail("Invalid installer identity field.");
    std::size_t units = value.length;
    if (le16(value.bytes, (units - 1) * 2) == 0)
        --units;
    return utf8_of(value.bytes, units);
}

}  // namespace

::Status validate(std::span<const std::uint8_t> installer, std::string_view announced_version) {
    const platform::BufferByteSource source(installer);
    const std::uint32_t size = platform::version_info_size(source);
    if (size < 1 || size > kMaxInfoSize)
        return fail("The update has no valid installer identity.");
    std::vector<std::uint8_t> block(size, 0);
    if (!platform::version_info(source, block))
        return fail("Could not read installer identity.");
    const platform::VersionValue translation = TRY(query(block, u"\\VarFileInfo\\Translation"));
    if (translation.length < 4 || translation.bytes.size() < 4)
        return fail("Invalid installer language information.");
    const std::u16string table =
        hex4(le16(translation.bytes, 0)) + hex4(le16(translation.bytes, 2));
    const std::string product = TRY(string_value(block, table, u"ProductName"));
    const std::string bundle = TRY(string_value(block, table, u"CORVANTABundleId"));
    const std::string platform = TRY(string_value(block, table, u"CORVANTAPlatform"));
    const std::string version = TRY(string_value(block, table, u"ProductVersion"));
    return identity(product, bundle, platform, version, announced_version);
}

::Status identity(std::string_view product, std::string_view bundle, std::string_view platform,
                  std::string_view product_version, std::string_view announced_version) {
    if (product != product_name || bundle != bundle_id || platform != platform_key)
        return fail("The update is not a CORVANTA Print Windows x64 installer.");
    if (product_version != announced_version)
        return fail("The installer version does not match its announcement.");
    return {};
}

}  // namespace windows_update
