// Builds PDF, PNG, JPEG and TIFF files on disk from short descriptions. PDFs come from a Python
// script started through a shell and can then be changed page by page with qpdf; PNG and JPEG pull
// their rows one at a time from the spec's callback, while TIFF is laid out byte by byte and read
// back with little-endian helpers. The functions share no state: what one call leaves for another
// is the file at its path. The macro has to be defined before the qpdf headers, which read it as
// they are included.
#define POINTERHOLDER_TRANSITION 4
#include "support_imaging_fixtures.hpp"

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace imaging_fixtures {

// The shell runs the command with its error output merged into the same pipe. The result is -1
// both when the pipe cannot be opened, in which case output is left untouched, and when the
// command was ended by a signal.
int run(const std::string& command, std::string* output) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::array<char, 4096> buffer;
    std::string text;
    std::size_t got;
    // Reads to the end before pclose, since closing the pipe early could stop a command that is
    // still writing.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    if (output != nullptr)
        *output = text;
    // pclose returns a wait status, not the exit code: on Linux an exit with 3 arrives as 768, and
    // the macro turns it back into 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void cairo_pdf(const std::filesystem::path& out, int pages, double width_pt, double height_pt) {
    // Without the variable the script is looked up relative to the current directory, so the tests
    // then have to run from the source root.
    const char* source = std::getenv("CORVANTA_SOURCE_DIR");
    const std::string script =
        std::string(source != nullptr ? source : ".") + "/tests/windows_print/make_test_pdf.py";
    // Debian's python3 holds the cairo binding, whatever python3 comes first on PATH.
    std::string output;
    // The quotes keep a path with spaces as one argument. std::to_string writes doubles with six
    // decimals, so 432 points reach the script as 432.000000.
    const int status =
        run("/usr/bin/python3 '" + script + "' '" + out.string() + "' " + std::to_string(pages) +
                " " + std::to_string(width_pt) + " " + std::to_string(height_pt),
            &output);
    if (status != 0)
        throw std::runtime_error("make_test_pdf.py failed: " + output);
}

void edit_pdf(const std::filesystem::path& in, const std::filesystem::path& out,
              const std::vector<PageEdit>& edits) {
    QPDF pdf;
    pdf.processFile(in.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // Edits apply in order, so a later edit of the same key on the same page wins. The page
    // handles refer to objects inside pdf, so changing them changes what the writer saves.
    for (const PageEdit& edit : edits) {
        QPDFObjectHandle page = pages.at(edit.page).getObjectHandle();
        // An empty value_text removes the key; other text has to parse as a PDF object.
        if (edit.value_text.empty()) {
            page.removeKey(edit.key);
        } else {
            page.replaceKey(edit.key, QPDFObjectHandle::parse(edit.value_text));
        }
    }
    // qpdf still reads from the input while writing, so out has to be a different file from in.
    QPDFWriter writer(pdf, out.c_str());
    writer.write();
}

void write_png(const std::filesystem::path& out, const PngSpec& spec) {
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write png");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // One value serves both axes. For 300 DPI with the metre as unit it would be 300 / 0.0254,
    // about 11811.
    if (spec.phys_per_unit) {
        png_set_pHYs(png, info, *spec.phys_per_unit, *spec.phys_per_unit, spec.phys_unit);
    }
    std::vector<png_color> palette;
    // Takes whole triples only: 7 bytes give two colours and the seventh is ignored.
    for (std::size_t i = 0; i + 2 < spec.palette_rgb.size(); i += 3) {
        palette.push_back({spec.palette_rgb[i], spec.palette_rgb[i + 1], spec.palette_rgb[i + 2]});
    }
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.icc_profile.empty()) {
        png_set_iCCP(png, info, "embedded", 0, spec.icc_profile.data(),
                     static_cast<png_uint_32>(spec.icc_profile.size()));
    }
    png_write_info(png, info);
    if (spec.bit_depth == 16)
        png_set_swap(png);  // rows are given little-endian
    const int passes = png_set_interlace_handling(png);
    // Adam7 takes seven passes, other images one, and libpng wants the full set of rows in each
    // pass. The callback is therefore asked for the same y up to seven times and has to return the
    // same bytes each time.
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            std::vector<std::uint8_t> row = spec.row(y);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The seed depends on y alone, so rows can be requested in any order and repeatedly, as interlaced
// PNG writing does, with identical results.
RowSamples photo_rows(std::uint32_t width, std::uint32_t height) {
    return [=](std::uint32_t y) {
        std::vector<std::uint8_t> row(std::size_t{width} * 3);
        std::uint32_t seed = y * 2654435761u + 12345u;
        for (std::uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7. The clamps below
            // keep the sums within a byte.
            const int grain = static_cast<int>(seed >> 28) - 8;
            const int light = static_cast<int>(255 * x / width);
            const int shade = static_cast<int>(255 * y / height);
            // Blocks of 97 × 61 pixels, every fifth one marked: in the first rows x = 0–96 and
            // 485–581. Each 61 rows down, the pattern moves one block to the left, which gives
            // hard edges in both directions.
            const bool stripe = ((x / 97) + (y / 61)) % 5 == 0;
            row[3 * x] = static_cast<std::uint8_t>(std::clamp(light + grain, 0, 255));
            row[3 * x + 1] =
                static_cast<std::uint8_t>(std::clamp((light + shade) / 2 + grain, 0, 255));
            row[3 * x + 2] =
                static_cast<std::uint8_t>(stripe ? 40 : std::clamp(shade - grain, 0, 255));
        }
        return row;
    };
}

void write_jpeg(const std::filesystem::path& out, const JpegSpec& spec) {
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr)
        throw std::runtime_error("cannot write jpeg");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the compressor is created, because creation can
    // already report through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = spec.width;
    info.image_height = spec.height;
    info.input_components = spec.components;
    info.in_color_space =
        spec.components == 1 ? JCS_GRAYSCALE : (spec.components == 4 ? JCS_CMYK : JCS_RGB);
    // Needs in_color_space to be set and overwrites the other parameters, so quality, markers and
    // density have to follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    if (spec.components == 4)
        info.write_Adobe_marker = TRUE;
    // Density is stored in the JFIF header, which libjpeg leaves out by default for CMYK, so it is
    // requested here. Unit 1 means dots per inch.
    if (spec.density_dpi) {
        info.write_JFIF_header = TRUE;
        info.density_unit = 1;
        info.X_density = *spec.density_dpi;
        info.Y_density = *spec.density_dpi;
    }
    jpeg_start_compress(&info, TRUE);
    // The profile goes into marker segments, which libjpeg accepts only after the start of
    // compression and before the first row.
    if (!spec.icc_profile.empty()) {
        jpeg_write_icc_profile(&info, spec.icc_profile.data(),
                               static_cast<unsigned>(spec.icc_profile.size()));
    }
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        std::vector<std::uint8_t> row = spec.row(y);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Starts from the highest byte because the lowest is stored first: 2A 00 gives 42. Reading past
// the end throws through at().
std::uint32_t get(const std::vector<std::uint8_t>& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | d.at(at + static_cast<std::size_t>(i));
    return v;
}

}  // namespace

// The layout is an 8-byte header, three 16-bit sample depths at 8–13, the pixels from 14, then the
// directory. rgb has to hold width × height × 3 bytes, because its size becomes the length of the
// single strip.
void write_rgb_tiff(const std::filesystem::path& out, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0};
    const std::uint32_t bits_at = 8;
    const std::uint32_t data_at = 14;
    std::uint32_t ifd_at = data_at + static_cast<std::uint32_t>(rgb.size());
    // TIFF wants the directory at an even offset: 3 bytes of pixels would end at 17, so it moves
    // to 18 and the resize below fills the gap with a zero.
    ifd_at += ifd_at % 2;
    put32(file, ifd_at);
    put16(file, 8), put16(file, 8), put16(file, 8);
    file.insert(file.end(), rgb.begin(), rgb.end());
    file.resize(ifd_at, 0);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    // TIFF requires the entries in ascending tag order. The three sample depths take 6 bytes, too
    // many for the 4-byte value field, so tag 258 holds their offset instead.
    const Entry entries[] = {{256, 4, 1, width},
                             {257, 4, 1, height},
                             {258, 3, 3, bits_at},
                             {259, 3, 1, 1},
                             {262, 3, 1, 2},
                             {273, 4, 1, data_at},
                             {277, 3, 1, 3},
                             {278, 4, 1, height},
                             {279, 4, 1, static_cast<std::uint32_t>(rgb.size())},
                             {284, 3, 1, 1}};
    put16(file, static_cast<std::uint16_t>(std::size(entries)));
    for (const Entry& e : entries) {
        put16(file, e.tag), put16(file, e.type), put32(file, e.count);
        // A single 16-bit value sits in the first half of the field, with the rest padded by zero.
        if (e.type == 3 && e.count == 1) {
            put16(file, static_cast<std::uint16_t>(e.value)), put16(file, 0);
        } else {
            put32(file, e.value);
        }
    }
    put32(file, 0);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

// Joins the strips in file order into one run of pixel bytes. Dimensions and sample layout are not
// examined, so the caller has to know them.
std::vector<std::uint8_t> read_rgb_tiff(const std::filesystem::path& in) {
    const std::vector<std::uint8_t> d = testing_support::read_bytes(in);
    if (d.size() < 8 || d[0] != 'I')
        throw std::runtime_error("not a little-endian TIFF");
    const std::size_t ifd = get(d, 4, 4);
    const std::size_t count = get(d, ifd, 2);
    struct Array {
        std::size_t at = 0;  // where the values lie
        std::uint32_t count = 0;
        int size = 4;
    };
    Array offsets, counts;
    std::uint32_t compression = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const std::uint32_t tag = get(d, e, 2), type = get(d, e + 2, 2), n = get(d, e + 4, 4);
        // Type 3 is 16-bit, the rest are read as 32-bit. Two 16-bit values take 4 bytes and stay
        // in the entry; three take 6 and are found through an offset.
        const int size = type == 3 ? 2 : 4;
        // Values that fit in four bytes are stored in the entry itself.
        const Array values{n * size <= 4 ? e + 8 : get(d, e + 8, 4), n, size};
        if (tag == 259)
            compression = get(d, e + 8, size);
        if (tag == 273)
            offsets = values;
        if (tag == 279)
            counts = values;
    }
    if (compression != 1)
        throw std::runtime_error("compressed TIFF");
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t s = 0; s < offsets.count; ++s) {
        const std::uint32_t at = get(d, offsets.at + s * offsets.size, offsets.size);
        // Offsets and lengths may be stored in different widths, so each array steps by its own
        // size.
        const std::uint32_t length = get(d, counts.at + s * counts.size, counts.size);
        pixels.insert(pixels.end(), d.begin() + at, d.begin() + at + length);
    }
    return pixels;
}

}  // namespace imaging_fixtures
