#pragma once
// Small previews for thumbnail tests: well-formed PNG bytes of a chosen size, the measurements an
// engine reply carries, and an engine answer that writes the PNG where the request says.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/tree.hpp"
#include "native/records/document_info.hpp"
#include "platform/result.hpp"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

inline void append_be32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void append_chunk(Bytes& out, const std::string& type, const Bytes& data) {
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), body.begin(), body.end());
    append_be32(out, static_cast<std::uint32_t>(::crc32(0, body.data(), body.size())));
}

// A 4 × 3 RGBA PNG of 60 bytes, or of exactly `size` bytes (at least 72) with the padding in an
// ancillary chunk.
inline Bytes png_of_size(std::size_t size = 60) {
    Bytes ihdr;
    append_be32(ihdr, 4);
    append_be32(ihdr, 3);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    append_chunk(png, "IHDR", ihdr);
    const std::size_t with_padding_chunk = png.size() + 12 + 15 + 12;
    if (size >= with_padding_chunk)
        append_chunk(png, "zzZz", Bytes(size - with_padding_chunk, 7));
    append_chunk(png, "IDAT", {0x78, 0x9C, 0x01});
    append_chunk(png, "IEND", {});
    return png;
}

inline native::DocumentInfo one_page_document() {
    native::DocumentInfo document;
    document.format = "PDF";
    document.page_count = 1;
    document.pages = {{210, 297, 210, 297}};
    document.fits = true;
    return document;
}

inline void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// What a well-behaved "thumbnail" operation does: the PNG at outputPath, and a reply naming it.
inline Result<json::Tree> write_preview(const json::Tree& payload, const Bytes& png) {
    const std::string output = payload.at("outputPath").get<std::string>();
    write_bytes(output, png);
    return json::Tree{
        {"ok", true}, {"document", json::to_tree(one_page_document())}, {"outputPath", output}};
}

}  // namespace testing_support
