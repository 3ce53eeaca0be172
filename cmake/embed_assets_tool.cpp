// Compiles every file of a folder into a C++ source file: an asset table whose entries hold each
// file as one Brotli stream (quality 11, 22-bit window), keyed by "/" + its path in the folder.
//   embed_assets_tool <folder> <output.cpp> <namespace> <function>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One asset to embed: the key it is looked up by and the path it is read from.
struct File {
    std::string key;
    fs::path path;
};

// Walks the folder recursively and keys each regular file by its relative path with forward
// slashes: in folder web, web/js/app.js becomes "/js/app.js". These directory calls take no error
// code, so a file system failure throws instead of returning a shorter list.
std::vector<File> files_of(const fs::path& folder) {
    std::vector<File> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        files.push_back({"/" + fs::relative(entry.path(), folder).generic_string(), entry.path()});
    }
    // Directory iteration has no specified order, so sorting by key keeps the generated source the
    // same for the same files.
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.key < b.key; });
    return files;
}

// Replaces bytes with the whole file, read in binary so that line endings stay as they are. An
// empty file succeeds with an empty string.
bool read_file(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// size goes in as the capacity of out and comes back as the length written, so the buffer is
// resized twice: up to the worst case, then down to the stream. An empty input still gives a
// stream of at least one byte, so its generated array has an element.
bool compress(const std::string& bytes, std::vector<std::uint8_t>& out) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    // Brotli answers 0 when the bound would not fit in size_t; a buffer slightly larger than the
    // input stands in for it.
    if (size == 0)
        size = bytes.size() + 1024;
    out.resize(size);
    const int done = BrotliEncoderCompress(
        BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, bytes.size(),
        reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data());
    out.resize(size);
    return done == BROTLI_TRUE;
}

// A C++ string literal of any bytes: octal escapes keep the next character from joining them.
std::string literal(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, a byte above 127 stays positive: the two UTF-8 bytes of é, 195 and 169,
    // become \303\251.
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("/._-+~@ ").find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            // A backslash, three octal digits and the terminator: 255, the largest byte, gives
            // \377 and fills all five.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// Writes the elements of an array initialiser, 16 to a line: 20 bytes make one line of 16 and one
// of 4. The comma after the last element is valid C++.
void write_bytes(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line += "0x";
        // High half first: for byte 167, 167 >> 4 is 10, digit a, and 167 & 15 is 7, which gives
        // 0xa7.
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 15];
        line += ',';
        if (i % 16 == 15 || i + 1 == bytes.size()) {
            out << "    " << line << "\n";
            line.clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Four arguments and the program name. Wrong usage exits with 2, the failures handled below
    // with 1.
    if (argc != 5) {
        std::cerr << "usage: embed_assets_tool <folder> <output.cpp> <namespace> <function>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path output = argv[2];
    const std::string name_space = argv[3];
    const std::string function = argv[4];
    std::error_code error;
    // With an error code passed in, a missing folder answers false here instead of throwing.
    if (!fs::is_directory(folder, error)) {
        std::cerr << "embed_assets_tool: " << folder << " is not a folder\n";
        return 1;
    }
    const std::vector<File> files = files_of(folder);
    // Only a page at the top of the folder counts, since "/sub/index.html" is another key.
    if (std::none_of(files.begin(), files.end(),
                     [](const File& file) { return file.key == "/index.html"; })) {
        std::cerr << "embed_assets_tool: " << folder << " has no index.html\n";
        return 1;
    }

    // The source is gathered in memory, so a file that cannot be read or compressed ends the run
    // before the output is touched.
    std::ostringstream source;
    source << "// Generated from " << folder.generic_string() << " when the program is built.\n"
           << "#include \"main/embedded_assets.hpp\"\n\nnamespace {\n\n";
    // The table rows are kept apart because they name the arrays, which must all be declared
    // before the table.
    std::ostringstream entries;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string bytes;
        std::vector<std::uint8_t> compressed;
        if (!read_file(files[i].path, bytes) || !compress(bytes, compressed)) {
            std::cerr << "embed_assets_tool: could not read or compress " << files[i].path << "\n";
            return 1;
        }
        source << "const unsigned char asset_" << i << "[] = {\n";
        write_bytes(source, compressed);
        source << "};\n\n";
        // The key's length is that of the raw key, not of its escaped literal. The last number is
        // the file's size before compression.
        entries << "    {std::string_view(" << literal(files[i].key) << ", " << files[i].key.size()
                << "), asset_" << i << ", " << bytes.size() << "},\n";
    }
    source << "const ::app::AssetEntry entries[] = {\n"
           << entries.str() << "};\n\n}  // namespace\n\nnamespace " << name_space << " {\n\n"
           << "::app::AssetTable " << function << "() { return ::app::AssetTable(entries); }\n\n"
           << "}  // namespace " << name_space << "\n";

    // Written beside the output and renamed over it at the end, so a write that fails half-way
    // leaves an earlier output as it was.
    const fs::path partial = output.string() + ".partial";
    {
        // The enclosing block closes the stream before the file is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << source.str();
        // Flushing brings out write errors still hidden by buffering while the rename can be
        // skipped.
        if (!out.flush()) {
            std::cerr << "embed_assets_tool: could not write " << partial << "\n";
            return 1;
        }
    }
    fs::rename(partial, output, error);
    if (error) {
        std::cerr << "embed_assets_tool: could not write " << output << ": " << error.message()
                  << "\n";
        return 1;
    }
    return 0;
}
