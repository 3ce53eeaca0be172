#pragma once
// The pages of a PDF print in their printing order (every page of the first copy, then of the
// next), rendered on a thread of its own into the renderer's one picture: no page is copied. The
// next page is drawn once the caller has released the last one, while the caller sends what it
// made of it, so a print holds one page raster at a time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "native/records/document_info.hpp"
#include "platform/poppler_document.hpp"
#include "platform/result.hpp"
#include "windows_print/raster.hpp"

namespace windows_print {

class PageAhead {
  public:
    // `pages` rasters in all, page index i % page count for the i-th. `document` renders when the
    // file cannot be opened a second time for the thread.
    PageAhead(const platform::PdfDocument& document, const native::DocumentInfo& info,
              std::size_t pages);
    PageAhead(const PageAhead&) = delete;
    PageAhead& operator=(const PageAhead&) = delete;
    ~PageAhead();

    // The next page's pixels, or its rendering error. They may be changed, and stay valid until
    // release() or the next call.
    Result<RasterView> next();
    // Done with the pixels next() gave: the page after them is drawn over them now.
    void release();

  private:
    Result<platform::PdfPagePixels> render(std::size_t sequence) const;
    void start(std::size_t sequence);
    void serve();

    const platform::PdfDocument& document_;
    const native::DocumentInfo& info_;
    const std::size_t pages_;
    std::optional<platform::PdfDocument> own_document_;
    bool handed_out_ = false;
    std::size_t taken_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::size_t> wanted_;  // the sequence number the thread is to render
    std::optional<Result<platform::PdfPagePixels>> rendered_;  // its outcome, once there
    bool stopping_ = false;
    std::thread renderer_;
};

}  // namespace windows_print
