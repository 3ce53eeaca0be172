#pragma once
// The PDF renderer: page count, page sizes and pages rendered into BGRA pixels, backed by poppler.
// Each document is used by one thread at a time; separate documents may render on separate threads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// A page's displayed size (crop box within the media box, /Rotate applied; /UserUnit not applied)
// in device-independent pixels of 1/96 inch.
struct PdfPageSize {
    float width = 0;
    float height = 0;
};

// A rendered page where the renderer put it, BGRA rows top to bottom without padding: the
// document's own picture, valid until the document renders again or closes.
class PdfPagePixels {
  public:
    std::span<std::uint8_t> bytes() const { return bytes_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

  private:
    PdfPagePixels(std::span<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height)
        : bytes_(bytes), width_(width), height_(height) {}
    std::span<std::uint8_t> bytes_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    friend class PdfDocument;
};

// The one-page document rendered before any other poppler work, which sets up poppler's shared
// colour state; its bytes are pinned by a test.
std::string warm_up_document();

class PdfDocument {
  public:
    // No password is tried: an encrypted document that needs one is refused.
    static Result<PdfDocument> open(const std::filesystem::path& path);
    // The same file opened again, for rendering on another thread.
    Result<PdfDocument> reopen() const;

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    std::size_t page_count() const;
    Result<PdfPageSize> page_size(std::size_t index) const;

    // The whole page scaled to exactly width × height pixels on opaque white paper: BGRA bytes,
    // rows top to bottom without padding.
    Result<std::vector<std::uint8_t>> render_page(std::size_t index, std::uint32_t width,
                                                  std::uint32_t height) const;
    // The same, left in the document's own picture, which the next page drawn over it reuses.
    Result<PdfPagePixels> render_page_pixels(std::size_t index, std::uint32_t width,
                                             std::uint32_t height) const;

    struct State;

  private:
    explicit PdfDocument(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
