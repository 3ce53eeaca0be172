#pragma once
// The PDF renderer: page count, page sizes and pages rendered into BGRA pixels, backed by poppler.
// Each document is used by one thread at a time; separate documents may render on separate threads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/result.hpp"

namespace platform {

// A page's displayed size (crop box within the media box, /Rotate applied; /UserUnit not applied)
// in device-independent pixels of 1/96 inch.
struct PdfPageSize {
    float width = 0;
    float height = 0;
};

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
    // The same into `pixels`, whose memory is kept when it is large enough: a job renders page
    // after page into one buffer.
    Status render_page_into(std::size_t index, std::uint32_t width, std::uint32_t height,
                            std::vector<std::uint8_t>& pixels) const;

    struct State;

  private:
    explicit PdfDocument(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace platform
