#pragma once
// A PDF document written front to back while its pages are made: every object leaves as soon as it
// is complete, and only the offsets of the objects written so far are kept, so a document of any
// length costs the memory of one page. Pictures become Flate-compressed RGB image objects,
// compressed in strips of rows on the job's worker threads. A page's bytes are held until the
// page is complete, up to a bound, so that its picture can be released before they are sent.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pdf_file_writer.hpp"

namespace platform {

class WorkerPool;

// Takes the next bytes of the document; false when they could not be delivered.
using PdfOutput = std::function<bool(std::string_view bytes)>;

// 32-bit pixels B, G, R and an unused fourth byte.
struct BgraPicture {
    std::span<const std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool bottom_up = false;  // the last row comes first in `pixels`
};

// In points, from the page's lower-left corner.
struct PdfRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Maps a page's drawing onto its sheet, as the PDF operator cm: x' = a x + c y + e,
// y' = b x + d y + f.
struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct PlacedImage {
    int object = 0;  // as image() numbered it
    PdfRect at;
};

class PdfStream {
  public:
    // Compresses on `workers`, which must outlive the stream.
    PdfStream(PdfOutput output, WorkerPool& workers);
    PdfStream(PdfStream&&) noexcept;
    PdfStream& operator=(PdfStream&&) noexcept;
    ~PdfStream();

    // The header; first of all.
    bool start();
    // One image object of the whole picture; its object number. `interpolate` asks viewers and
    // printers to smooth the picture when they scale it. The picture is not read once this
    // returns; the object is sent with its page.
    std::optional<int> image(const BgraPicture& picture, bool interpolate);
    // One page of width × height points showing the images clipped to `clip`, both given in the
    // drawing's coordinates, which `drawing` maps onto the page; sent with the images before it.
    bool page(double width, double height, const PdfMatrix& drawing, const PdfRect& clip,
              std::span<const PlacedImage> images);
    // The page tree, catalogue, cross-reference table and trailer; last of all.
    bool finish();

    std::size_t page_count() const { return pages_.size(); }

  private:
    bool write(std::string_view bytes);
    bool send();
    bool write_compressed_rows(const BgraPicture& picture, std::uint64_t& length);

    struct Held;
    std::unique_ptr<Held> held_;  // written but not yet sent; the file's sink
    PdfFileWriter file_;
    std::vector<int> pages_;
    struct Compression;
    std::unique_ptr<Compression> compression_;
};

}  // namespace platform
