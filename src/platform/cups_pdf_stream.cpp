#include "platform/cups_pdf_stream.hpp"

#include "json/integer_format.hpp"
#include "json/number_format.hpp"

#include <zlib.h>

namespace platform {
namespace {

constexpr int catalog_object = 1;
constexpr int page_tree_object = 2;

// Print documents go to a scheduler on this machine: speed counts for more than size.
constexpr int compression_level = Z_BEST_SPEED;
constexpr std::size_t compressed_chunk = std::size_t{64} << 10;
// The cross-reference table has ten digits for an offset.
constexpr std::uint64_t largest_offset = 9'999'999'999;

std::string number(double value) {
    return json::format_fixed(value, 4);
}

std::string reference(int object) {
    return std::to_string(object) + " 0 R";
}

std::string rectangle(const PdfRect& rect) {
    return number(rect.x) + " " + number(rect.y) + " " + number(rect.width) + " " +
           number(rect.height);
}

class Deflater {
  public:
    Deflater() { ready_ = deflateInit(&stream_, compression_level) == Z_OK; }
    ~Deflater() {
        if (ready_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return ready_; }

    // Feeds `input` and hands every full chunk of output to `emit`; with `last`, the rest too.
    template <class Emit>
    bool feed(std::span<const std::uint8_t> input, bool last, Emit&& emit) {
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            stream_.next_out = chunk_.data() + pending_;
            stream_.avail_out = static_cast<uInt>(chunk_.size() - pending_);
            const int status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR)
                return false;
            pending_ = chunk_.size() - stream_.avail_out;
            const bool done = last ? status == Z_STREAM_END : stream_.avail_in == 0;
            if (pending_ == chunk_.size() || (done && last && pending_ > 0)) {
                if (!emit(std::string_view(reinterpret_cast<const char*>(chunk_.data()), pending_)))
                    return false;
                pending_ = 0;
            }
            if (done && stream_.avail_out != 0)
                return true;
        }
    }

  private:
    z_stream stream_{};
    bool ready_ = false;
    std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(compressed_chunk);
    std::size_t pending_ = 0;
};

}  // namespace

PdfStream::PdfStream(PdfOutput output) : output_(std::move(output)), offsets_(2, 0) {}

bool PdfStream::write(std::string_view bytes) {
    if (failed_)
        return false;
    if (!bytes.empty() && !output_(bytes)) {
        failed_ = true;
        return false;
    }
    written_ += bytes.size();
    return true;
}

int PdfStream::next_object() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

bool PdfStream::begin_object(int number) {
    if (written_ > largest_offset) {
        failed_ = true;
        return false;
    }
    offsets_[static_cast<std::size_t>(number) - 1] = written_;
    return write(std::to_string(number) + " 0 obj\n");
}

bool PdfStream::write_object(int number, std::string_view body) {
    return begin_object(number) && write(body) && write("\nendobj\n");
}

bool PdfStream::start() {
    // The comment of high bytes marks the file as binary for programs that look.
    return write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

bool PdfStream::write_compressed_rows(const BgraPicture& picture, std::uint64_t& length) {
    Deflater deflater;
    if (!deflater.ready())
        return false;
    const auto emit = [&](std::string_view bytes) {
        length += bytes.size();
        return write(bytes);
    };
    const std::size_t row_bytes = std::size_t{picture.width} * 4;
    std::vector<std::uint8_t> rgb(std::size_t{picture.width} * 3);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::size_t stored = picture.bottom_up ? picture.height - 1 - y : y;
        const std::uint8_t* bgra = picture.pixels.data() + stored * row_bytes;
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            rgb[3 * x] = bgra[4 * x + 2];
            rgb[3 * x + 1] = bgra[4 * x + 1];
            rgb[3 * x + 2] = bgra[4 * x];
        }
        if (!deflater.feed(rgb, y + 1 == picture.height, emit))
            return false;
    }
    return true;
}

std::optional<int> PdfStream::image(const BgraPicture& picture, bool interpolate) {
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() / 4 / picture.width < picture.height) {
        return std::nullopt;
    }
    const int object = next_object();
    const int length_object = next_object();
    std::string dictionary =
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(picture.width) + " /Height " +
        std::to_string(picture.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8";
    if (interpolate)
        dictionary += " /Interpolate true";
    // The compressed length is known only once the rows are written: it follows as an object.
    dictionary += " /Filter /FlateDecode /Length " + reference(length_object) + " >>\nstream\n";
    std::uint64_t length = 0;
    if (!begin_object(object) || !write(dictionary) || !write_compressed_rows(picture, length) ||
        !write("\nendstream\nendobj\n") || !write_object(length_object, std::to_string(length))) {
        failed_ = true;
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
    const int content_object = next_object();
    const int page_object = next_object();
    const std::string stream =
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    const std::string page_dictionary = "<< /Type /Page /Parent " + reference(page_tree_object) +
                                        " /MediaBox [0 0 " + number(width) + " " + number(height) +
                                        "] /Resources << /XObject <<" + resources +
                                        " >> >> /Contents " + reference(content_object) + " >>";
    if (!write_object(content_object, stream) || !write_object(page_object, page_dictionary))
        return false;
    pages_.push_back(page_object);
    return true;
}

bool PdfStream::finish() {
    std::string kids;
    for (int page : pages_)
        kids += (kids.empty() ? "" : " ") + reference(page);
    if (!write_object(page_tree_object, "<< /Type /Pages /Count " + std::to_string(pages_.size()) +
                                            " /Kids [" + kids + "] >>") ||
        !write_object(catalog_object,
                      "<< /Type /Catalog /Pages " + reference(page_tree_object) + " >>")) {
        return false;
    }
    const std::uint64_t xref = written_;
    if (xref > largest_offset)
        return false;
    std::string table =
        "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::uint64_t offset : offsets_) {
        if (offset == 0)
            return false;  // an object was numbered but never written
        table += json::format_padded(offset, 10) + " 00000 n \n";
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
             reference(catalog_object) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return write(table);
}

}  // namespace platform
