#include "platform/cups_pdf_stream.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/cups_deflate_runs.hpp"
#include "platform/number_text.hpp"
#include "platform/worker_pool.hpp"

namespace platform {
namespace {

constexpr int catalog_object = 1;
constexpr int page_tree_object = 2;

// Print documents go to a scheduler on this machine: speed counts for more than size.
constexpr int compression_level = Z_BEST_SPEED;
// Rows of paper never reach zlib, and in the rows it gets (ink, or a photograph's differences from
// the row above) its fastest search for repeats finds more, sooner, than matching runs alone.
constexpr int compression_strategy = Z_DEFAULT_STRATEGY;
// What a page may hold back before sending: a document page's compressed picture fits, and a
// photograph's, which hardly shrinks, leaves as it is made rather than doubling the page's memory.
constexpr std::size_t hold_bytes = std::size_t{2} << 20;

std::string number(double value) {
    return platform::format_fixed(value, 4);
}

std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

std::string rectangle(const PdfRect& rect) {
    return number(rect.x) + " " + number(rect.y) + " " + number(rect.width) + " " +
           number(rect.height);
}

// A picture's rows go out as one zlib stream made of strips deflated side by side: every strip
// ends on a byte boundary (a sync flush), so the raw strips join into one valid stream, which an
// empty final block ends, and the checksum of the whole is combined from the strips' own.
// Every row starts with the number of its PNG row filter (the Flate predictor 12 tells readers to
// undo them): a row of one colour is left as it is, any other row is sent as its difference from
// the row above ("Up"), which turns a photograph's gradual change into small numbers that deflate
// far better and sooner. Up reads only the picture's own rows, so strips still deflate apart.
constexpr std::size_t strip_bytes = std::size_t{512} << 10;
constexpr std::uint8_t zlib_header[] = {0x78, 0x01};  // deflate, 32 KiB window, fastest
// A strip is turned into R, G, B and deflated a few rows at a time, so a thread holds little more
// than the strip's compressed bytes.
constexpr std::size_t chunk_bytes = std::size_t{16} << 10;
// zlib's memory level sizes its table of repeats and its block buffer, which at the default would
// take most of a thread's memory; a smaller table finds nearly as much in a strip's rows.
constexpr int memory_level = 4;

using Rgb = std::array<std::uint8_t, 3>;

constexpr std::uint8_t filter_none = 0;
constexpr std::uint8_t filter_up = 2;

std::size_t predicted_row_bytes(const BgraPicture& picture) {
    return std::size_t{picture.width} * 3 + 1;
}

const std::uint8_t* stored_row(const BgraPicture& picture, std::uint32_t y) {
    const std::size_t stored = picture.bottom_up ? picture.height - 1 - y : y;
    return picture.pixels.data() + stored * std::size_t{picture.width} * 4;
}

std::uint32_t colour_bits(const std::uint8_t* bgra) {
    std::uint32_t pixel;
    std::memcpy(&pixel, bgra, sizeof pixel);
    return pixel & 0x00FFFFFFu;  // B, G, R without the fourth byte
}

// The row's colour when every pixel of it has the same R, G, B. Pixels are compared eight at a
// time, so a row of ink stops early and a row of paper costs little.
std::optional<Rgb> uniform_colour(const BgraPicture& picture, std::uint32_t y) {
    constexpr std::uint32_t block = 8;
    const std::uint8_t* bgra = stored_row(picture, y);
    const std::uint32_t first = colour_bits(bgra);
    std::uint32_t x = 1;
    for (; x + block <= picture.width; x += block) {
        std::uint32_t differs = 0;
        for (std::uint32_t k = 0; k < block; ++k)
            differs |= colour_bits(bgra + std::size_t{x + k} * 4) ^ first;
        if (differs != 0)
            return std::nullopt;
    }
    for (; x < picture.width; ++x) {
        if (colour_bits(bgra + std::size_t{x} * 4) != first)
            return std::nullopt;
    }
    return Rgb{bgra[2], bgra[1], bgra[0]};
}

// Deflates a strip: rows of one colour (the paper of a document page) as runs written directly,
// the other rows through zlib.
class StripDeflater {
  public:
    StripDeflater() {
        ready_ = deflateInit2(&stream_, compression_level, Z_DEFLATED, -MAX_WBITS, memory_level,
                              compression_strategy) == Z_OK;
    }
    ~StripDeflater() {
        if (ready_)
            deflateEnd(&stream_);
    }
    StripDeflater(const StripDeflater&) = delete;
    StripDeflater& operator=(const StripDeflater&) = delete;

    // Rows first … last - 1 of the picture, as R, G, B, deflated into output().
    void deflate_rows(const BgraPicture& picture, std::uint32_t first, std::uint32_t last,
                      int level) {
        failed_ = !ready_;
        if (!failed_ && level != level_) {
            failed_ = deflateParams(&stream_, level, compression_strategy) != Z_OK;
            level_ = level;
        }
        output_.clear();
        adler_ = adler32(0, nullptr, 0);
        input_size_ = 0;
        std::uint32_t row = first;
        std::optional<Rgb> colour = uniform_colour(picture, row);
        while (row < last && !failed_) {
            std::uint32_t end = row + 1;
            std::optional<Rgb> next;
            for (; end < last; ++end) {
                next = uniform_colour(picture, end);
                if (colour ? next != colour : next.has_value())
                    break;
            }
            if (colour)
                run_rows(picture, *colour, end - row);
            else
                deflate_segment(picture, row, end);
            row = end;
            colour = next;
        }
    }

    bool failed() const { return failed_; }
    std::string_view output() const { return output_; }
    uLong adler() const { return adler_; }
    std::size_t input_size() const { return input_size_; }

  private:
    void run_rows(const BgraPicture& picture, const Rgb& colour, std::uint32_t rows) {
        const std::size_t row_bytes = predicted_row_bytes(picture);
        rgb_.resize(row_bytes);
        rgb_[0] = filter_none;
        for (std::size_t i = 1; i < row_bytes; ++i)
            rgb_[i] = colour[(i - 1) % 3];
        const uLong row_adler =
            adler32(adler32(0, nullptr, 0), rgb_.data(), static_cast<uInt>(row_bytes));
        for (std::uint32_t i = 0; i < rows; ++i)
            adler_ = adler32_combine(adler_, row_adler, static_cast<z_off_t>(row_bytes));
        input_size_ += row_bytes * rows;
        append_colour_rows(output_, filter_none, colour, picture.width, rows);
    }

    // Rows of mixed colours: one zlib segment that refers to nothing before it, or stored
    // blocks when they are not worth deflating.
    void deflate_segment(const BgraPicture& picture, std::uint32_t first, std::uint32_t last) {
        const bool stored = level_ == Z_NO_COMPRESSION;
        failed_ = !stored && deflateReset(&stream_) != Z_OK;
        const auto rows_per_chunk = static_cast<std::uint32_t>(
            std::max<std::size_t>(1, chunk_bytes / predicted_row_bytes(picture)));
        for (std::uint32_t row = first; row < last && !failed_; row += rows_per_chunk) {
            const std::uint32_t end = std::min(last, row + rows_per_chunk);
            to_predicted(picture, row, end);
            if (stored)
                append_stored(output_, rgb_);
            else
                deflate_chunk(end < last ? Z_NO_FLUSH : Z_SYNC_FLUSH);
        }
    }

    // Rows first … last - 1 as R, G, B less the row above, each after its filter number.
    void to_predicted(const BgraPicture& picture, std::uint32_t first, std::uint32_t last) {
        const std::size_t row_bytes = predicted_row_bytes(picture);
        rgb_.resize(row_bytes * (last - first));
        std::uint8_t* out = rgb_.data();
        for (std::uint32_t y = first; y < last; ++y, out += row_bytes) {
            out[0] = filter_up;
            const std::uint8_t* bgra = stored_row(picture, y);
            if (y == 0) {
                for (std::size_t x = 0; x < picture.width; ++x) {
                    out[1 + 3 * x] = bgra[4 * x + 2];
                    out[2 + 3 * x] = bgra[4 * x + 1];
                    out[3 + 3 * x] = bgra[4 * x];
                }
                continue;
            }
            const std::uint8_t* above = stored_row(picture, y - 1);
            for (std::size_t x = 0; x < picture.width; ++x) {
                out[1 + 3 * x] = static_cast<std::uint8_t>(bgra[4 * x + 2] - above[4 * x + 2]);
                out[2 + 3 * x] = static_cast<std::uint8_t>(bgra[4 * x + 1] - above[4 * x + 1]);
                out[3 + 3 * x] = static_cast<std::uint8_t>(bgra[4 * x] - above[4 * x]);
            }
        }
        adler_ = adler32(adler_, rgb_.data(), static_cast<uInt>(rgb_.size()));
        input_size_ += rgb_.size();
    }

    void deflate_chunk(int flush) {
        stream_.next_in = rgb_.data();
        stream_.avail_in = static_cast<uInt>(rgb_.size());
        int status = Z_OK;
        do {
            stream_.next_out = out_.data();
            stream_.avail_out = static_cast<uInt>(out_.size());
            status = deflate(&stream_, flush);
            output_.append(reinterpret_cast<const char*>(out_.data()),
                           out_.size() - stream_.avail_out);
        } while (status == Z_OK && stream_.avail_out == 0);
        failed_ = (status != Z_OK && status != Z_BUF_ERROR) || stream_.avail_in != 0;
    }

    z_stream stream_{};
    bool ready_ = false;
    bool failed_ = false;
    int level_ = compression_level;
    std::vector<std::uint8_t> rgb_;
    std::array<std::uint8_t, chunk_bytes> out_{};
    std::string output_;
    uLong adler_ = 0;
    std::size_t input_size_ = 0;
};

// Grain hardly shrinks, even predicted: its strips are stored rather than deflated, which costs
// the printer's connection a few more bytes and this machine much less time. Every few waves the
// picture is tried again, in case it turns from grain into flat colour.
constexpr double worth_deflating = 0.85;
constexpr std::uint32_t retry_every_waves = 8;

int next_level(int level, std::size_t in, std::size_t out, std::uint32_t waves) {
    if (level == Z_NO_COMPRESSION)
        return waves % retry_every_waves == 0 ? compression_level : Z_NO_COMPRESSION;
    return static_cast<double>(out) > worth_deflating * static_cast<double>(in) ? Z_NO_COMPRESSION
                                                                                : compression_level;
}

std::string adler_trailer(uLong adler) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((adler >> (24 - 8 * i)) & 0xFF);
    return bytes;
}

}  // namespace

// One deflater for each thread of the job's workers, kept from picture to picture.
struct PdfStream::Compression {
    explicit Compression(WorkerPool& pool) : workers(pool), deflaters(pool.width()) {}
    WorkerPool& workers;
    std::vector<StripDeflater> deflaters;
};

// Kept apart from the stream, so the file writer's sink still points at it once the stream moves.
struct PdfStream::Held {
    explicit Held(PdfOutput to) : output(std::move(to)) {}

    bool take(std::string_view more) {
        if (failed)
            return false;
        bytes += more;
        return bytes.size() < hold_bytes || send();
    }

    bool send() {
        if (failed)
            return false;
        if (!bytes.empty() && !output(bytes)) {
            failed = true;
            return false;
        }
        bytes.clear();
        return true;
    }

    PdfOutput output;
    std::string bytes;
    bool failed = false;  // nothing more is taken or sent
};

PdfStream::PdfStream(PdfOutput output, WorkerPool& workers)
    : held_(std::make_unique<Held>(std::move(output))),
      file_([held = held_.get()](std::string_view bytes) { return held->take(bytes); }),
      compression_(std::make_unique<Compression>(workers)) {
    // The catalogue and the page tree are written last but take the first numbers.
    file_.reserve_object();
    file_.reserve_object();
}
PdfStream::PdfStream(PdfStream&&) noexcept = default;
PdfStream& PdfStream::operator=(PdfStream&&) noexcept = default;
PdfStream::~PdfStream() = default;

bool PdfStream::write(std::string_view bytes) {
    return file_.write(bytes);
}

bool PdfStream::send() {
    return !file_.failed() && held_->send();
}

bool PdfStream::start() {
    // The comment of high bytes marks the file as binary for programs that look.
    return write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") && send();
}

bool PdfStream::write_compressed_rows(const BgraPicture& picture, std::uint64_t& length) {
    const auto rows_per_strip = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, strip_bytes / predicted_row_bytes(picture)));
    const std::uint32_t strips = (picture.height + rows_per_strip - 1) / rows_per_strip;
    WorkerPool& workers = compression_->workers;
    auto& deflaters = compression_->deflaters;
    const auto emit = [&](std::string_view bytes) {
        length += bytes.size();
        return write(bytes);
    };
    if (!emit({reinterpret_cast<const char*>(zlib_header), sizeof zlib_header}))
        return false;
    uLong adler = adler32(0, nullptr, 0);
    int level = compression_level;
    std::uint32_t waves = 0;
    // A wave of strips at a time, written in order, so only one wave of output is held.
    for (std::uint32_t wave = 0; wave < strips;
         wave += static_cast<std::uint32_t>(workers.width())) {
        const std::uint32_t count =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(workers.width()), strips - wave);
        workers.run(count, [&](std::size_t slot) {
            const std::uint32_t strip = wave + static_cast<std::uint32_t>(slot);
            const std::uint32_t first = strip * rows_per_strip;
            const std::uint32_t last = std::min(picture.height, first + rows_per_strip);
            deflaters[slot].deflate_rows(picture, first, last, level);
        });
        std::size_t in = 0;
        std::size_t out = 0;
        for (std::uint32_t slot = 0; slot < count; ++slot) {
            const StripDeflater& strip = deflaters[slot];
            if (strip.failed() || !emit(strip.output()))
                return false;
            adler = adler32_combine(adler, strip.adler(), static_cast<z_off_t>(strip.input_size()));
            in += strip.input_size();
            out += strip.output().size();
        }
        level = next_level(level, in, out, ++waves);
    }
    return emit({reinterpret_cast<const char*>(final_empty_block.data()),
                 final_empty_block.size()}) &&
           emit(adler_trailer(adler));
}

std::optional<int> PdfStream::image(const BgraPicture& picture, bool interpolate) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() / 4 / picture.width < picture.height) {
        return std::nullopt;
    }
    const int object = file_.reserve_object();
    const int length_object = file_.reserve_object();
    std::string dictionary =
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) + " /Height " +
        std::to_string(picture.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    if (interpolate)
        dictionary += " /Interpolate true";
    // The compressed length is known only once the rows are written: it follows as an object.
    dictionary += " /Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 3 /Columns " +
                  std::to_string(picture.width) + " >> /Length " + reference(length_object) +
                  " >>\nstream\n";
    std::uint64_t length = 0;
    if (!file_.begin_object(object) || !write(dictionary) ||
        !write_compressed_rows(picture, length) || !write("\nendstream\nendobj\n") ||
        !file_.write_object(length_object, std::to_string(length))) {
        held_->failed = true;
        return std::nullopt;
    }
    return object;
}

bool PdfStream::page(double width, double height, const PdfMatrix& drawing, const PdfRect& clip,
                     std::span<const PlacedImage> images) {
    std::string content = "q ";
    for (double value : {drawing.a, drawing.b, drawing.c, drawing.d, drawing.e, drawing.f})
        content += number(value) + " ";
    content += "cm " + rectangle(clip) + " re W n\n";
    std::string resources;
    for (const PlacedImage& placed : images) {
        const std::string name = "/Im" + std::to_string(placed.object);
        content += "q " + number(placed.at.width) + " 0 0 " + number(placed.at.height) + " " +
                   number(placed.at.x) + " " + number(placed.at.y) + " cm " + name + " Do Q\n";
        resources += " " + name + " " + reference(placed.object);
    }
    content += "Q";
    const int content_object = file_.reserve_object();
    const int page_object = file_.reserve_object();
    const std::string stream =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    const std::string page_dictionary = "<< /Type /Page /Parent " + reference(page_tree_object) +
                                        " /MediaBox [0 0 " + number(width) + " " + number(height) +
                                        "] /Resources << /XObject <<" + resources +
                                        " >> >> /Contents " + reference(content_object) + " >>";
    if (!file_.write_object(content_object, stream) ||
        !file_.write_object(page_object, page_dictionary) || !send()) {
        return false;
    }
    pages_.push_back(page_object);
    return true;
}

bool PdfStream::finish() {
    std::string kids;
    for (int page : pages_)
        kids += (kids.empty() ? "" : " ") + reference(page);
    const std::string page_tree =
        "<< /Type /Pages /Count " + std::to_string(pages_.size()) + " /Kids [" + kids + "] >>";
    const std::string catalog = "<< /Type /Catalog /Pages " + reference(page_tree_object) + " >>";
    return file_.write_object(page_tree_object, page_tree) &&
           file_.write_object(catalog_object, catalog) &&
           file_.finish(catalog_object, PdfTrailerLayout::next_line) && send();
}

}  // namespace platform
