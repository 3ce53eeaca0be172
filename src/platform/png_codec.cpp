/*
 * Decodes PNG files row by row to BGRA and encodes BGRA pixels to PNG bytes in memory. Reader and
 * Writer own the libpng structures and the text of the last error, while the small functions
 * beside them make the calls that can jump out and turn a jump into false. Decoding reads the
 * header, asks the caller to accept the size, then reads samples and converts them for the caller.
 * Encoding checks the buffer size before it sets up libpng.
 */
#include "platform/png_codec.hpp"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/imaging_file.hpp"
#include "platform/lcms_color.hpp"

namespace platform {
namespace {

using imaging::bad_image_code;
using imaging::coded;
using imaging::File;
using imaging::open_for_reading;
using imaging::out_of_memory_code;

// libpng leaves through longjmp on errors; the message is kept here first. Nothing with a
// destructor lives between a setjmp and the libpng calls it guards.
struct ErrorState {
    // Messages longer than 255 characters are cut.
    char message[256] = "";
};

// libpng does not allow an error handler to return. The jump lands in the setjmp of the helper now
// running, which then returns false, and failure() reads the message.
void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped and work goes on; with no handler given, libpng would print them to stderr.
void on_warning(png_structp, png_const_charp) {}

// libpng keeps a pointer to errors_ inside this object, and the destructor frees both structures,
// so a copy would share what it must not.
class Reader {
  public:
    Reader() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors_, on_error, on_warning);
        if (png_ != nullptr)
            info_ = png_create_info_struct(png_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }

    bool ready() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    std::string failure() const { return coded(errors_.message, bad_image_code); }

  private:
    ErrorState errors_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// What the transformations below turn any PNG into.
struct RowFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    SampleLayout layout = SampleLayout::rgb;
    // Counted after the transformations, so it may exceed the row size in the file.
    std::size_t row_bytes = 0;
    int passes = 1;
    std::vector<std::uint8_t> embedded_profile;
};

bool read_header(Reader& reader, std::FILE* file, RowFormat& format) {
    png_structp png = reader.png();
    png_infop info = reader.info();
    // Each helper sets its own jump target, because a target is invalid once the function that set
    // it has returned.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_read_info(png, info);
    const int color_type = png_get_color_type(png, info);
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    // Stretches the samples to the full range: a 4-bit grey of 5 becomes 85.
    if (color_type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    // Transparency given as a colour or palette entry becomes a real alpha channel, so palette
    // images can end up as RGBA.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Scales instead of dropping the low byte: 255 of 65535 becomes 1, not 0.
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    // Gives 7 for an interlaced image and 1 otherwise.
    format.passes = png_set_interlace_handling(png);
    // Must follow every png_set call above: from here on the getters describe the transformed
    // rows. A palette image 100 pixels wide with transparency now reports 400 bytes a row.
    png_read_update_info(png, info);

    format.width = png_get_image_width(png, info);
    format.height = png_get_image_height(png, info);
    format.row_bytes = png_get_rowbytes(png, info);
    switch (png_get_color_type(png, info)) {
        case PNG_COLOR_TYPE_GRAY:
            format.layout = SampleLayout::gray;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format.layout = SampleLayout::gray_alpha;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format.layout = SampleLayout::rgba;
            break;
        // Palettes are already expanded, so only plain RGB is left.
        default:
            format.layout = SampleLayout::rgb;
            break;
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profile_length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_length) != 0 &&
        profile != nullptr) {
        // Copied because libpng owns the profile's memory and frees it with the info structure.
        format.embedded_profile.assign(profile, profile + profile_length);
    }
    return true;
}

bool read_row(Reader& reader, std::uint8_t* samples) {
    if (setjmp(png_jmpbuf(reader.png())))
        return false;
    png_read_row(reader.png(), samples, nullptr);
    return true;
}

// Runs all interlace passes over the same rows, so each pointer must lead to row_bytes writable
// bytes.
bool read_all_rows(Reader& reader, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(reader.png())))
        return false;
    png_read_image(reader.png(), rows.data());
    return true;
}

class Writer {
  public:
    Writer() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors_, on_error, on_warning);
        if (png_ != nullptr)
            info_ = png_create_info_struct(png_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }

    bool ready() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }
    std::string failure() const { return coded(errors_.message, bad_image_code); }

  private:
    ErrorState errors_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// The I/O pointer is the vector that write_image passed to png_set_write_fn.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given explicitly because libpng's default flush would treat the vector as a FILE.
void no_flush(png_structp) {}

bool write_image(Writer& writer, std::vector<std::uint8_t>& out, const std::uint8_t* bgra,
                 std::uint32_t width, std::uint32_t height, const PngEncoding& encoding) {
    png_structp png = writer.png();
    png_infop info = writer.info();
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, append_bytes, no_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // pHYs counts pixels per metre: 96 dpi / 0.0254 is 3779.5, stored as 3780.
    const auto per_metre = static_cast<png_uint_32>(std::lround(encoding.dpi / 0.0254));
    png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
    png_set_compression_level(png, encoding.zlib_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE,
                   encoding.adaptive_filters ? PNG_ALL_FILTERS : PNG_FILTER_SUB);
    png_write_info(png, info);
    // This and the filler describe the caller's rows, not the file. The filler call depends on the
    // colour type that png_write_info has just put in force, so it cannot move above it.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte of each pixel
    const std::size_t stride = std::size_t{width} * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        // The cast does not expose the caller's pixels to change: libpng transforms its own copy
        // of the row.
        png_write_row(png, const_cast<png_bytep>(bgra + y * stride));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Result<PngHeader> png_header(const std::filesystem::path& path) {
    File file = TRY(open_for_reading(path));
    Reader reader;
    if (!reader.ready())
        return fail(coded("Out of memory", out_of_memory_code));
    RowFormat format;
    // The transformations leave width and height alone, and no pixel row is read.
    if (!read_header(reader, file.get(), format))
        return fail(reader.failure());
    return PngHeader{format.width, format.height};
}

Status png_decode(const std::filesystem::path& path,
                  const std::function<Status(std::uint32_t width, std::uint32_t height)>& begin,
                  const std::function<void(const std::uint8_t* bgra)>& row) {
    File file = TRY(open_for_reading(path));
    Reader reader;
    if (!reader.ready())
        return fail(coded("Out of memory", out_of_memory_code));
    RowFormat format;
    if (!read_header(reader, file.get(), format))
        return fail(reader.failure());
    // Called before any pixel buffer is allocated, so the caller can refuse a huge image cheaply.
    TRY(begin(format.width, format.height));
    const ImageColorConverter converter =
        TRY(ImageColorConverter::create(format.layout, format.embedded_profile));
    // One buffer serves every row, so `row` must copy whatever it wants to keep.
    std::vector<std::uint8_t> bgra(std::size_t{format.width} * 4);

    if (format.passes == 1) {
        std::vector<std::uint8_t> samples(format.row_bytes);
        for (std::uint32_t y = 0; y < format.height; ++y) {
            // Earlier rows have already gone to the caller when a later one fails.
            if (!read_row(reader, samples.data()))
                return fail(reader.failure());
            converter.convert_row(samples.data(), bgra.data(), format.width);
            row(bgra.data());
        }
        return {};
    }
    // Interlaced rows are only complete after the last pass, so the image is held whole; the
    // passes between them write every byte.
    const auto image =
        std::make_unique_for_overwrite<std::uint8_t[]>(format.row_bytes * format.height);
    std::vector<png_bytep> rows(format.height);
    for (std::uint32_t y = 0; y < format.height; ++y)
        rows[y] = image.get() + y * format.row_bytes;
    // Unlike the path above, a damaged image fails here before the caller has seen any row.
    if (!read_all_rows(reader, rows))
        return fail(reader.failure());
    for (std::uint32_t y = 0; y < format.height; ++y) {
        converter.convert_row(rows[y], bgra.data(), format.width);
        row(bgra.data());
    }
    return {};
}

Result<std::vector<std::uint8_t>> png_encode_bgra(std::span<const std::uint8_t> bgra,
                                                  std::uint32_t width, std::uint32_t height,
                                                  const PngEncoding& encoding) {
    // The rows must be packed without padding: 3 × 2 pixels need exactly 24 bytes. Empty sizes are
    // refused as well, since PNG has no zero width or height.
    if (width == 0 || height == 0 || bgra.size() != std::size_t{width} * height * 4) {
        return fail(coded("The pixel buffer does not match the image size", bad_image_code));
    }
    Writer writer;
    if (!writer.ready())
        return fail(coded("Out of memory", out_of_memory_code));
    std::vector<std::uint8_t> out;
    // On failure the bytes gathered so far are discarded with `out`.
    if (!write_image(writer, out, bgra.data(), width, height, encoding)) {
        return fail(writer.failure());
    }
    return out;
}

}  // namespace platform
