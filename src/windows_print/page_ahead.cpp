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

Status PageAhead::render(std::size_t sequence, Raster& into) const {
    const std::size_t index = sequence % info_.page_count;
    const native::PageInfo& page = info_.pages.at(index);
    const platform::PdfDocument& document = own_document_ ? *own_document_ : document_;
    return pdf_raster_into(document, index, page.scaled_width_mm, page.scaled_height_mm, print_dpi,
                           print_longest_edge, into);
}

void PageAhead::start(std::size_t sequence) {
    if (!renderer_.joinable()) {
        rendered_ = render(sequence, rasters_[sequence % 2]);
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
        lock.unlock();
        Status outcome = render(sequence, rasters_[sequence % 2]);
        lock.lock();
        rendered_ = std::move(outcome);
        changed_.notify_all();
    }
}

Result<Raster*> PageAhead::next() {
    const std::size_t sequence = taken_++;
    Status outcome;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rendered_.has_value(); });
        outcome = std::move(*rendered_);
    }
    if (!outcome)
        return fail(std::move(outcome).error());
    // The raster handed out before this one is free now: the page after this one goes into it.
    if (sequence + 1 < pages_)
        start(sequence + 1);
    return &rasters_[sequence % 2];
}

}  // namespace windows_print
