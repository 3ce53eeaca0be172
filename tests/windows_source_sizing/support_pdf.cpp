/*
 * Writes small PDF and PNG files byte by byte and runs command-line tools on them. PdfBuilder
 * keeps object bodies in a vector, and written() turns them into a file for both file() and
 * padded_file(). The page helpers build on it and depend on the order of their add() calls,
 * because the object numbers they refer to are fixed in their text. The PNG writer and the command
 * runner work without the builder.
 */
#include "support_pdf.hpp"

#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "support/hostile_pdf.hpp"

namespace sizing_test {

int PdfBuilder::add(std::string body) {
    objects_.push_back(std::move(body));
    return static_cast<int>(objects_.size());
}

int PdfBuilder::reserve() {
    return add("null");
}

void PdfBuilder::set(int number, std::string body) {
    // Numbers start at 1 and the vector at 0. at() throws for a number that was not handed out, 0
    // included, since its index wraps to a huge value.
    objects_.at(number - 1) = std::move(body);
}

std::string PdfBuilder::file(int root, const std::string& trailer_entries) const {
    return written(root, trailer_entries, 0).second;
}

std::pair<std::string, std::string> PdfBuilder::padded_file(int root, std::size_t padding) const {
    return written(root, "", padding);
}

std::pair<std::string, std::string> PdfBuilder::written(int root,
                                                        const std::string& trailer_entries,
                                                        std::size_t padding) const {
    const std::string header = "%PDF-1.7\n";
    std::string out = padding == 0 ? header : "";
    // With padding the header is returned apart and `out` starts empty, so the offsets must add
    // the header's 9 bytes and the padding. With 100 bytes of padding object 1 is at 109, without
    // padding at 9.
    const std::size_t base = padding == 0 ? 0 : header.size() + padding;
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects_.size(); ++index) {
        offsets.push_back(base + out.size());
        out += std::to_string(index + 1) + " 0 obj\n" + objects_[index] + "\nendobj\n";
    }
    const std::size_t table = base + out.size();
    out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        // A cross-reference entry must be exactly 20 bytes, because readers find entry n by
        // multiplication. The space before the line feed is part of that length: offset 109 gives
        // "0000000109 00000 n " and the line feed.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " +
           std::to_string(root) + " 0 R " + trailer_entries + ">>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    if (padding == 0)
        return {"", out};
    return {header, out};
}

std::string stream(const std::string& entries, const std::string& data) {
    return testing_support::stream_object(entries, data);
}

std::string deflated(const std::string& data) {
    return testing_support::deflated(data);
}

std::string deflated_zeros(std::size_t count) {
    // The length is given because a string made from the literal alone would end at its first NUL
    // and be empty.
    return testing_support::deflated_repeats(std::string(1, '\0'), count);
}

std::string page_pdf(const std::string& page_entries, const std::string& tree_entries) {
    PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 " + tree_entries + " >>");
    pdf.add("<< /Type /Page /Parent 2 0 R " + page_entries + " >>");
    pdf.add(stream("", "0 0 m 10 10 l S"));
    return pdf.file(1);
}

std::string pages_pdf(int pages) {
    PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    // The tree must take number 2 before the pages, which name it as their parent. Its body waits
    // for their numbers: two pages give the kids "3 0 R 4 0 R ".
    const int tree = pdf.reserve();
    std::string kids;
    for (int page = 0; page < pages; ++page) {
        kids += std::to_string(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>")) +
                " 0 R ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    return pdf.file(1);
}

namespace {

std::string big_endian(std::uint32_t value) {
    // The braces build the string from a list of characters, so zero bytes are kept: 258 becomes
    // 0, 0, 1, 2.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    // The checksum covers the type and the data. The length in front is outside it and counts the
    // data alone.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return big_endian(static_cast<std::uint32_t>(data.size())) + typed + big_endian(crc);
}

}  // namespace

std::string png_file(std::uint32_t width, std::uint32_t height, std::uint32_t pixels_per_metre) {
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each PNG row starts with its filter type, 0 for unfiltered, so a row takes 1 + 3 × width
        // bytes.
        rows.push_back('\0');
        for (std::uint32_t x = 0; x < width; ++x) {
            rows.push_back(static_cast<char>(x * 255 / width));
            rows.push_back(static_cast<char>(y * 255 / height));
            rows.push_back(static_cast<char>(128));
        }
    }
    std::string header = big_endian(width) + big_endian(height);
    header += std::string{8, 2, 0, 0, 0};  // 8-bit RGB, no interlace
    std::string png = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", header);
    if (pixels_per_metre != 0) {
        // The density is given for x and y, and the last byte, 1, sets the unit to the metre.
        png +=
            png_chunk("pHYs", big_endian(pixels_per_metre) + big_endian(pixels_per_metre) + "\x01");
    }
    return png + png_chunk("IDAT", deflated(rows)) + png_chunk("IEND", "");
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // tool or a loader opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    write(path, text_of(bytes));
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

CommandResult run(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return result;
    char chunk[4096];
    std::size_t count;
    // Reads until the command closes its output; closing the pipe earlier could cut off a command
    // that is still writing.
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.output.append(chunk, count);
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and gives -1, the same as a pipe that could not
    // be opened.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string pdfinfo_page_size(const std::filesystem::path& path) {
    const CommandResult info = run("pdfinfo '" + path.string() + "'");
    const std::size_t label = info.output.find("Page size:");
    // Without the label the whole output is returned, so a failed comparison shows what the tool
    // said.
    if (label == std::string::npos)
        return info.output;
    // 10 is the length of the label; the + 4 below keeps " pts" in the result.
    const std::size_t start = info.output.find_first_not_of(' ', label + 10);
    const std::size_t end = info.output.find(" pts", start);
    return info.output.substr(start, end - start + 4);
}

}  // namespace sizing_test
