/*
 * Decodes an image row by row and averages it down to the target size, so no full-size copy is
 * built here. image_stream takes the dimensions from the header, derives the target size and gives
 * the decoder two callbacks: begin, which sets up the AreaReducer and has to run before the first
 * row, and row, which feeds it. Finished target rows go to the optional taker in bands while later
 * rows are still arriving, and finish gives up the raster.
 */
#include "windows_print/image_stream.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/jpeg_decoder.hpp"
#include "platform/png_codec.hpp"
#include "windows_print/artwork.hpp"
#include "windows_print/pixel_rounding.hpp"

namespace windows_print {
namespace {

constexpr std::string_view too_many_pixels = "Image dimensions exceed the Windows raster limit.";
// Bands of this many pixels or so are handed on as they are finished: enough for the job's threads
// to share, small enough that little is left to do once the last row is decoded.
constexpr std::uint64_t band_pixels = std::uint64_t{1} << 21;

// The callers pass 32-bit sizes widened to 64 bits, so the product cannot overflow.
bool acceptable(std::uint64_t width, std::uint64_t height) {
    return width >= 1 && height >= 1 && width * height <= max_source_pixels;
}

// Adding 127 rounds the division to the nearest value: black at alpha 128 gives (0 + 127 * 255 +
// 127) / 255 = 127. Alpha 255 returns the colour unchanged and alpha 0 returns 255.
std::uint8_t over_white(unsigned colour, unsigned alpha) {
    return static_cast<std::uint8_t>((colour * alpha + (255 - alpha) * 255 + 127) / 255);
}

// Takes decoded rows one at a time and writes the target raster: each target pixel is the mean of
// the source pixels its area covers, after every source pixel was composited over white.
class AreaReducer {
  public:
    AreaReducer(std::uint32_t target_width, std::uint32_t target_height, FinishedRows* finished)
        : target_{{}, target_width, target_height}, finished_(finished) {}

    // Works from the size the decoder really delivers, which may differ from the header's. Zero
    // sizes are refused before the divisions below.
    Status begin(std::uint32_t width, std::uint32_t height) {
        if (!acceptable(width, height))
            return fail(std::string(too_many_pixels));
        // The decoder may have reduced already, but never below the target.
        target_.width = std::min(target_.width, width);
        target_.height = std::min(target_.height, height);
        source_width_ = width;
        source_height_ = height;
        column_start_.resize(std::size_t{target_.width} + 1);
        for (std::uint64_t x = 0; x <= target_.width; ++x) {
            // Target column x covers source columns from column_start_[x] up to, but not
            // including, column_start_[x + 1]. Reducing 10 columns to 4 gives the starts 0, 2, 5,
            // 7 and 10, so the columns cover 2, 3, 2 and 3 pixels without gap or overlap.
            column_start_[x] = static_cast<std::uint32_t>(x * width / target_.width);
        }
        sums_.assign(std::size_t{target_.width} * 3, 0);
        // The new bytes are left unset; copy_row and emit_row write all four bytes of each pixel.
        // The buffer must not be resized after this, because bands handed out point into it.
        target_.pixels.resize(std::size_t{target_.width} * target_.height * 4);
        // A target 1200 pixels wide gets bands of 2097152 / 1200 = 1747 rows, or its whole height
        // if that is less. The lower bound of 1 covers rows wider than a band's pixel count.
        band_rows_ = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(band_pixels / target_.width, 1, target_.height));
        return {};
    }

    void row(const std::uint8_t* bgra) {
        // Rows that arrive after the target is full are ignored instead of being written past its
        // end.
        if (target_row_ >= target_.height)
            return;
        if (target_.width == source_width_ && target_.height == source_height_) {
            copy_row(bgra);
            return;
        }
        for (std::uint32_t x = 0; x < target_.width; ++x) {
            std::uint64_t* sum = &sums_[std::size_t{x} * 3];
            for (std::uint32_t sx = column_start_[x]; sx < column_start_[x + 1]; ++sx) {
                const std::uint8_t* p = bgra + std::size_t{sx} * 4;
                if (p[3] == 255) {  // photographs are opaque: nothing to composite
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    continue;
                }
                sum[0] += over_white(p[0], p[3]);
                sum[1] += over_white(p[1], p[3]);
                sum[2] += over_white(p[2], p[3]);
            }
        }
        ++source_row_;
        // The source row at which the current target row is complete, by the same rule as the
        // columns: 10 rows reduced to 4 end at 2, 5, 7 and 10. Until then the row only adds to the
        // sums.
        const std::uint64_t row_end =
            (std::uint64_t{target_row_} + 1) * source_height_ / target_.height;
        if (source_row_ < row_end)
            return;
        emit_row(source_row_ - row_start_);
        row_start_ = source_row_;
        row_done();
    }

    Result<Raster> finish() && {
        // If too few rows arrived, part of the buffer was never written, so it must not be given
        // out as a picture.
        if (target_row_ != target_.height)
            return fail(std::string(too_many_pixels));
        // The last band is usually shorter than band_rows_, so row_done has not handed it on yet.
        hand_on_band();
        return std::move(target_);
    }

  private:
    // At its own size each pixel covers exactly itself: the mean is the pixel over white, and an
    // opaque pixel is itself.
    void copy_row(const std::uint8_t* bgra) {
        std::uint8_t* out = target_.pixels.data() + std::size_t{target_row_} * target_.width * 4;
        for (std::uint32_t x = 0; x < target_.width; ++x, out += 4, bgra += 4) {
            const unsigned alpha = bgra[3];
            if (alpha == 255) {
                out[0] = bgra[0], out[1] = bgra[1], out[2] = bgra[2];
            } else {
                out[0] = over_white(bgra[0], alpha);
                out[1] = over_white(bgra[1], alpha);
                out[2] = over_white(bgra[2], alpha);
            }
            out[3] = 255;
        }
        ++source_row_;
        row_start_ = source_row_;
        row_done();
    }

    void row_done() {
        ++target_row_;
        if (target_row_ - band_start_ >= band_rows_)
            hand_on_band();
    }

    void hand_on_band() {
        // The second test keeps an empty band from being sent when the last row also completed a
        // band.
        if (finished_ == nullptr || target_row_ == band_start_)
            return;
        const std::size_t row_bytes = std::size_t{target_.width} * 4;
        // The view points into target_ and copies nothing, so the taker may still be reading these
        // rows while later ones are written below them.
        finished_->band(
            {std::span(target_.pixels)
                 .subspan(band_start_ * row_bytes, (target_row_ - band_start_) * row_bytes),
             target_.width, target_row_ - band_start_});
        band_start_ = target_row_;
    }

    void emit_row(std::uint64_t rows) {
        std::uint8_t* out = target_.pixels.data() + std::size_t{target_row_} * target_.width * 4;
        for (std::uint32_t x = 0; x < target_.width; ++x, out += 4) {
            // Source columns times source rows under this target pixel. Half of it is added before
            // dividing to round to nearest: a sum of 100 over 6 pixels gives 103 / 6 = 17.
            const std::uint64_t count = (column_start_[x + 1] - column_start_[x]) * rows;
            std::uint64_t* sum = &sums_[std::size_t{x} * 3];
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
                // The sums are cleared here so that the next target row starts from zero.
                sum[c] = 0;
            }
            out[3] = 255;
        }
    }

    Raster target_;
    FinishedRows* finished_ = nullptr;
    std::uint32_t band_rows_ = 1;
    std::uint32_t band_start_ = 0;
    std::uint32_t source_width_ = 0;
    std::uint32_t source_height_ = 0;
    std::vector<std::uint32_t> column_start_;
    std::vector<std::uint64_t> sums_;
    std::uint32_t target_row_ = 0;
    std::uint64_t source_row_ = 0;
    std::uint64_t row_start_ = 0;
};

struct Dimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

Result<Dimensions> header_dimensions(const std::filesystem::path& image) {
    if (has_jpeg_extension(image)) {
        const platform::JpegHeader header = TRY(platform::jpeg_header(image));
        return Dimensions{header.width, header.height};
    }
    const platform::PngHeader header = TRY(platform::png_header(image));
    return Dimensions{header.width, header.height};
}

// Drains the taker of finished rows before the raster they lie in can go, on every path.
class Drained {
  public:
    explicit Drained(FinishedRows* finished) : finished_(finished) {}
    Drained(const Drained&) = delete;
    Drained& operator=(const Drained&) = delete;
    ~Drained() {
        if (finished_ != nullptr)
            finished_->drain();
    }

  private:
    FinishedRows* finished_;
};

}  // namespace

PixelSize reduced_size(std::uint32_t width, std::uint32_t height, std::uint32_t longest_edge) {
    // The cap of 1.0 prevents enlargement. 4000 × 3000 at a longest edge of 1200 has the factor
    // 0.3 and becomes 1200 × 900; 5000 × 1 becomes 1200 × 1, because the least size of 1 keeps the
    // short side from rounding to 0.
    const double factor =
        std::min(static_cast<double>(longest_edge) / std::max(width, height), 1.0);
    return PixelSize{round_to_pixels(width * factor, 1), round_to_pixels(height * factor, 1)};
}

Result<Raster> image_stream(const std::filesystem::path& image, std::uint32_t longest_edge,
                            FinishedRows* finished) {
    const Dimensions source = TRY(header_dimensions(image));
    if (!acceptable(source.width, source.height))
        return fail(std::string(too_many_pixels));
    const PixelSize target = reduced_size(source.width, source.height, longest_edge);

    AreaReducer reducer(target.width, target.height, finished);
    // Declared after the reducer and so destroyed before it: drain returns while the reducer still
    // exists, also when decoding fails part way.
    const Drained drained(finished);
    auto begin = [&](std::uint32_t width, std::uint32_t height) {
        return reducer.begin(width, height);
    };
    auto row = [&](const std::uint8_t* bgra) { reducer.row(bgra); };
    if (has_jpeg_extension(image)) {
        // The JPEG decoder is told the target size and may deliver a smaller picture; the PNG
        // decoder is not, so its reduction is left to the reducer.
        TRY(platform::jpeg_decode(image, target.width, target.height, begin, row));
    } else {
        TRY(platform::png_decode(image, begin, row));
    }
    return std::move(reducer).finish();
}

}  // namespace windows_print
