#include "platform/jpeg_decoder.hpp"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// The message codes, for the warning that the data ended early.
#include <jerror.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging_file.hpp"
#include "platform/lcms_color.hpp"

namespace platform {
namespace {

using imaging::bad_image_code;
using imaging::coded;
using imaging::File;
using imaging::open_for_reading;

// libjpeg leaves through longjmp on errors; nothing with a destructor lives between a setjmp and
// the libjpeg calls it guards.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    // libjpeg only warns when the data ends before the last row, and pads the rest with grey.
    bool early_end_is_error = true;
};

void on_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void on_message(j_common_ptr info, int level) {
    const auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF && errors->early_end_is_error)
        on_error(info);
}

class Decompressor {
  public:
    Decompressor() {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = on_error;
        errors_.base.emit_message = on_message;
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }

    jpeg_decompress_struct& info() { return info_; }
    ErrorManager& errors() { return errors_; }
    void mark_created() { created_ = true; }
    std::string failure() const { return coded(errors_.message, bad_image_code); }

  private:
    ErrorManager errors_;
    jpeg_decompress_struct info_{};
    bool created_ = false;
};

bool read_header(Decompressor& jpeg, std::FILE* file) {
    jpeg_decompress_struct& info = jpeg.info();
    if (setjmp(jpeg.errors().jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg.mark_created();
    jpeg_stdio_src(&info, file);
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    return true;
}

// The embedded profile, reassembled from its APP2 chunks; empty when there is none.
bool read_profile(Decompressor& jpeg, std::vector<std::uint8_t>& profile) {
    if (setjmp(jpeg.errors().jump))
        return false;
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (jpeg_read_icc_profile(&jpeg.info(), &data, &length) && data != nullptr) {
        profile.assign(data, data + length);
    }
    std::free(data);
    return true;
}

SampleLayout choose_output(jpeg_decompress_struct& info) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            return SampleLayout::gray;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            // Adobe applications write CMYK with every sample inverted and mark it so.
            return info.saw_Adobe_marker ? SampleLayout::cmyk_inverted : SampleLayout::cmyk;
        default:
            info.out_color_space = JCS_RGB;
            return SampleLayout::rgb;
    }
}

// The smallest DCT reduction that keeps at least the wanted size.
unsigned reduction_for(const jpeg_decompress_struct& info, std::uint32_t min_width,
                       std::uint32_t min_height) {
    for (unsigned denominator : {8u, 4u, 2u}) {
        const std::uint64_t width =
            (std::uint64_t{info.image_width} + denominator - 1) / denominator;
        const std::uint64_t height =
            (std::uint64_t{info.image_height} + denominator - 1) / denominator;
        if (width >= min_width && height >= min_height)
            return denominator;
    }
    return 1;
}

bool start(Decompressor& jpeg, unsigned denominator) {
    jpeg_decompress_struct& info = jpeg.info();
    if (setjmp(jpeg.errors().jump))
        return false;
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);
    return true;
}

bool read_row(Decompressor& jpeg, std::uint8_t* samples) {
    if (setjmp(jpeg.errors().jump))
        return false;
    JSAMPROW rows[1] = {samples};
    if (jpeg_read_scanlines(&jpeg.info(), rows, 1) == 1)
        return true;
    // Only a suspending data source returns no row; a file source never suspends.
    std::snprintf(jpeg.errors().message, sizeof jpeg.errors().message, "JPEG data ended early");
    return false;
}

bool finish(Decompressor& jpeg) {
    if (setjmp(jpeg.errors().jump))
        return false;
    // Every row is in: what follows the last one is not part of the picture.
    jpeg.errors().early_end_is_error = false;
    jpeg_finish_decompress(&jpeg.info());
    return true;
}

}  // namespace

Result<JpegHeader> jpeg_header(const std::filesystem::path& path) {
    File file = TRY(open_for_reading(path));
    Decompressor jpeg;
    if (!read_header(jpeg, file.get()))
        return fail(jpeg.failure());
    return JpegHeader{jpeg.info().image_width, jpeg.info().image_height};
}

Status jpeg_decode(const std::filesystem::path& path, std::uint32_t min_width,
                   std::uint32_t min_height,
                   const std::function<Status(std::uint32_t width, std::uint32_t height)>& begin,
                   const std::function<void(const std::uint8_t* bgra)>& row) {
    File file = TRY(open_for_reading(path));
    Decompressor jpeg;
    if (!read_header(jpeg, file.get()))
        return fail(jpeg.failure());
    std::vector<std::uint8_t> profile;
    if (!read_profile(jpeg, profile))
        return fail(jpeg.failure());
    jpeg_decompress_struct& info = jpeg.info();
    const SampleLayout layout = choose_output(info);
    // Plain RGB needs no conversion of ours: libjpeg-turbo writes the same samples as B, G, R and
    // an opaque fourth byte itself.
    const bool direct = layout == SampleLayout::rgb && profile.empty();
    if (direct)
        info.out_color_space = JCS_EXT_BGRA;
    if (!start(jpeg, reduction_for(info, min_width, min_height)))
        return fail(jpeg.failure());

    const std::uint32_t width = info.output_width;
    const std::uint32_t height = info.output_height;
    TRY(begin(width, height));
    const ImageColorConverter converter = TRY(ImageColorConverter::create(layout, profile));
    std::vector<std::uint8_t> samples(std::size_t{width} *
                                      static_cast<unsigned>(info.output_components));
    std::vector<std::uint8_t> bgra(std::size_t{width} * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (!read_row(jpeg, direct ? bgra.data() : samples.data()))
            return fail(jpeg.failure());
        if (!direct)
            converter.convert_row(samples.data(), bgra.data(), width);
        row(bgra.data());
    }
    if (!finish(jpeg))
        return fail(jpeg.failure());
    return {};
}

}  // namespace platform
