/*
 * Keeps one page in preparation ahead of the caller. start posts a sequence number in wanted_,
 * serve renders it on the renderer thread and leaves the outcome in rendered_, and next waits for
 * that outcome; without a thread, start renders at once on the caller's. mutex_ guards what the
 * two threads share, while taken_ and handed_out_ are touched only by the calling side.
 */
#include "windows_print/page_ahead.hpp"

#include <system_error>

namespace windows_print {
namespace {

constexpr double print_dpi = 300;

}  // namespace

PageAhead::PageAhead(const platform::PdfDocument& document, const native::DocumentInfo& info,
                     std::size_t pages)
    : document_(document), info_(info), pages_(pages) {
    // poppler keeps one document to one thread: the renderer thread reads a copy of its own.
    if (auto copy = document.reopen()) {
        own_document_.emplace(std::move(copy).take());
        try {
            renderer_ = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
            // Without a thread the copy has no use, and render falls back to the caller's
            // document.
            own_document_.reset();
        }
    }
    if (pages_ > 0)
        start(0);
}

PageAhead::~PageAhead() {
    if (!renderer_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    renderer_.join();
}

Result<platform::PdfPagePixels> PageAhead::render(std::size_t sequence) const {
    // With 3 pages and 2 copies, sequence 4 is page index 1 of the second copy.
    const std::size_t index = sequence % info_.page_count;
    const native::PageInfo& page = info_.pages.at(index);
    const platform::PdfDocument& document = own_document_ ? *own_document_ : document_;
    return pdf_page_pixels(document, index, page.scaled_width_mm, page.scaled_height_mm, print_dpi,
                           print_longest_edge);
}

void PageAhead::start(std::size_t sequence) {
    if (!renderer_.joinable()) {
        rendered_.emplace(render(sequence));
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        wanted_ = sequence;
        rendered_.reset();
    }
    changed_.notify_all();
}

void PageAhead::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || wanted_.has_value(); });
        if (stopping_)
            return;
        const std::size_t sequence = *wanted_;
        wanted_.reset();
        // Rendering runs unlocked so that the caller can post or stop without waiting for a page
        // to finish.
        lock.unlock();
        Result<platform::PdfPagePixels> outcome = render(sequence);
        lock.lock();
        rendered_.emplace(std::move(outcome));
        changed_.notify_all();
    }
}

Result<RasterView> PageAhead::next() {
    release();
    std::optional<Result<platform::PdfPagePixels>> outcome;
    {
        std::unique_lock lock(mutex_);
        // Work is posted for pages_ pages only, so a call beyond that count would wait here
        // without end.
        changed_.wait(lock, [&] { return rendered_.has_value(); });
        outcome.swap(rendered_);
    }
    ++taken_;
    handed_out_ = true;
    if (!*outcome)
        return fail(std::move(*outcome).error());
    const platform::PdfPagePixels& page = **outcome;
    return RasterView{page.bytes(), page.width(), page.height()};
}

void PageAhead::release() {
    if (!handed_out_)
        return;
    handed_out_ = false;
    if (taken_ < pages_)
        start(taken_);
}

}  // namespace windows_print
