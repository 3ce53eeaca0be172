#pragma once
// Small PDFs that ask the renderer or the content reader for far more than their size: a few
// kilobytes each, made by the test itself.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/pdf_file.hpp"

namespace testing_support {

// `count` bytes of `pattern` repeated, deflated at level 9, without holding them in memory.
inline std::string deflated_repeats(const std::string& pattern, std::size_t count) {
    std::string block;
    while (block.size() < (std::size_t{1} << 20))
        block += pattern;
    block.resize(std::size_t{1} << 20);
    z_stream zip{};
    deflateInit(&zip, Z_BEST_COMPRESSION);
    std::string out;
    char chunk[1 << 16];
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t take = std::min(count, block.size());
        count -= take;
        flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        zip.next_in = reinterpret_cast<Bytef*>(block.data());
        zip.avail_in = static_cast<uInt>(take);
        do {
            zip.next_out = reinterpret_cast<Bytef*>(chunk);
            zip.avail_out = sizeof chunk;
            deflate(&zip, flush);
            out.append(chunk, sizeof chunk - zip.avail_out);
        } while (zip.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&zip);
    return out;
}

inline std::string deflated(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

inline std::string stream_object(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// One 612 × 792 page with the given extra page entries; objects from 4 on are `more`.
inline std::string one_page_pdf(const std::string& page_entries,
                                const std::vector<std::string>& more) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_entries + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return pdf_file(objects);
}

// /Contents arrays that each name the next array twice, `levels` deep: 2^levels visits of
// nothing, within every depth limit.
inline std::string doubling_contents_pdf(int levels) {
    std::vector<std::string> arrays;
    for (int level = 0; level < levels; ++level) {
        const std::string next = std::to_string(5 + level) + " 0 R";
        arrays.push_back("[" + next + " " + next + "]");
    }
    arrays.push_back("[null]");
    return one_page_pdf("/Contents 4 0 R", arrays);
}

// A content stream, Flate twice, of `decoded` bytes of `pattern` repeated.
inline std::string flood_pdf(const std::string& pattern, std::size_t decoded) {
    const std::string data = deflated(deflated_repeats(pattern, decoded));
    return one_page_pdf("/Contents 4 0 R",
                        {stream_object("/Filter [/FlateDecode /FlateDecode]", data)});
}

// A page that draws one gray image of width × height pixels whose data is a single byte.
inline std::string huge_image_pdf(int width, int height) {
    const std::string image = "/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                              " /Height " + std::to_string(height) +
                              " /ColorSpace /DeviceGray /BitsPerComponent 8";
    return one_page_pdf("/Resources << /XObject << /Im 5 0 R >> >> /Contents 4 0 R",
                        {stream_object("", "q 612 0 0 792 0 0 cm /Im Do Q"),
                         stream_object(image, std::string(1, '\x80'))});
}

// A crop box wholly outside the media box: a page of no area.
inline std::string no_area_pdf() {
    return one_page_pdf("/CropBox [700 800 900 1000] /Contents 4 0 R",
                        {stream_object("", "0 0 m 10 10 l S")});
}

}  // namespace testing_support
