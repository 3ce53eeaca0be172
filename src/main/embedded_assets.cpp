/*
 * Turns a request path into a table key, tries that key in up to four spellings that end with the
 * index document, and decompresses the first hit. The media type then comes from the file's bytes
 * or, failing that, from the extension of the requested path. Nothing is kept between requests and
 * no file system is involved: ".." is a component like others and can only match a table key.
 */
#include "main/embedded_assets.hpp"

#include "platform/percent_decoding.hpp"
#include "platform/unicode_lossy.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace app {
namespace {

constexpr std::string_view index_key = "/index.html";

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Step one of a request: the path the table is asked for, "index.html" for the root.
std::string requested_path(std::string_view request_path) {
    // One trailing slash goes before decoding, so "/docs/" becomes "docs", while the slash in
    // "/docs%2F" survives until table_key drops it. The root "/" is empty at this point and
    // becomes "index.html" below.
    if (request_path.ends_with('/'))
        request_path.remove_suffix(1);
    std::string path = platform::lossy_utf8(platform::percent_decode(request_path));
    if (path.starts_with('/'))
        path.erase(0, 1);
    if (path.empty())
        path = "index.html";
    return path;
}

// Components split on "/" and "\" (the Windows rule), empty ones dropped, joined behind a "/".
std::string table_key(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    // For "a//b\c" the key is "/a/b/c". The last component ends at path.size(), which sets start
    // one past it and ends the loop. A path of separators alone gives an empty key.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        if (end > start) {
            key.push_back('/');
            key.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return key;
}

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The extension of the last component, without its dot; a name that only starts with a dot has
// none.
std::string extension_of(std::string_view path) {
    std::size_t name_start = path.size();
    while (name_start > 0 && !is_separator(path[name_start - 1]))
        --name_start;
    const std::string_view name = path.substr(name_start);
    // The last dot counts: "app.min.JS" gives "js", and a name ending in a dot gives an empty
    // extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return "";
    return lower_ascii(name.substr(dot + 1));
}

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    std::string_view media_type;
};

// Content that names its own kind in its first bytes.
constexpr std::array<Signature, 10> signatures{{
    {0, std::string_view("\x89PNG\r\n\x1A\n", 8), "image/png"},
    {0, std::string_view("\xFF\xD8\xFF", 3), "image/jpeg"},
    {0, "GIF87a", "image/gif"},
    {0, "GIF89a", "image/gif"},
    {8, "WEBP", "image/webp"},
    {0, std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
    {0, "%PDF-", "application/pdf"},
    {0, "wOFF", "font/woff"},
    {0, "wOF2", "font/woff2"},
    {0,
     std::string_view("\x00"
                      "asm",
                      4),
     "application/wasm"},
}};

std::string_view sniffed_type(std::string_view content) {
    for (const Signature& signature : signatures) {
        // The size is checked first because substr throws when the offset lies beyond the end of
        // the content.
        if (content.size() >= signature.offset + signature.bytes.size() &&
            content.substr(signature.offset, signature.bytes.size()) == signature.bytes) {
            // A WebP file is a RIFF container with "WEBP" at byte 8, behind the four-byte tag and
            // a four-byte length, so both marks must be present.
            if (signature.offset == 8 && !content.starts_with("RIFF"))
                continue;
            return signature.media_type;
        }
    }
    return {};
}

struct ExtensionType {
    std::string_view extension;
    std::string_view media_type;
};

constexpr std::array<ExtensionType, 17> extension_types{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"json", "application/json"},
    {"txt", "text/plain"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"wasm", "application/wasm"},
}};

// Decided by the requested path, not by the entry that answered it.
std::string media_type_for(std::string_view path, std::string_view content) {
    const std::string extension = extension_of(path);
    // For other extensions the bytes win over the name: PNG content requested as "logo.txt" is
    // image/png. SVG is text without a signature in the table, so its extension alone decides.
    if (extension != "svg") {
        const std::string_view sniffed = sniffed_type(content);
        if (!sniffed.empty())
            return std::string(sniffed);
    }
    for (const ExtensionType& known : extension_types) {
        if (known.extension == extension)
            return std::string(known.media_type);
    }
    return "text/html";
}

}  // namespace

Result<std::optional<std::string>> AssetTable::lookup(std::string_view key) const {
    // The binary search relies on the entries being sorted bytewise by key; in an unsorted table
    // it could miss keys that are present.
    const auto found = std::lower_bound(
        entries_.begin(), entries_.end(), key,
        [](const AssetEntry& entry, std::string_view wanted) { return entry.key < wanted; });
    if (found == entries_.end() || found->key != key)
        return std::optional<std::string>();
    std::string bytes(found->size, '\0');
    // On input this is the room in the buffer, on output the number of bytes written. A stream
    // longer than the recorded size does not fit and fails, and a shorter one is caught by
    // comparing the two sizes.
    std::size_t decoded = bytes.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(found->brotli.size(), found->brotli.data(), &decoded,
                                reinterpret_cast<std::uint8_t*>(bytes.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != found->size) {
        return fail("The embedded file " + std::string(key) + " is damaged.");
    }
    return std::optional<std::string>(std::move(bytes));
}

Result<AssetResponse> answer_asset_request(const AssetTable& table, std::string_view request_path) {
    const std::string path = requested_path(request_path);
    const std::string key = table_key(path);
    // For "docs" the order is "/docs", "/docs.html", "/docs/index.html", "/index.html", so an
    // exact file wins over a page of the same name.
    const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                   std::string(index_key)};
    for (const std::string& candidate : candidates) {
        // Only an absent key moves on to the next candidate; a damaged file ends the request with
        // its error.
        auto bytes = TRY(table.lookup(candidate));
        if (bytes) {
            std::string media_type = media_type_for(path, *bytes);
            return AssetResponse{std::move(*bytes), std::move(media_type)};
        }
    }
    return fail("The front end of this build has no index document.");
}

}  // namespace app
