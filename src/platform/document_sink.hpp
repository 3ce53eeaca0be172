#pragma once
// GDI printing on a printer's device context, as the engine calls it: one print document of pages,
// each page showing bitmaps stretched onto device rectangles. Every step answers a result code the
// way its Windows call does, and nothing throws. Backed by one CUPS job whose document is a PDF
// streamed to the scheduler while the pages are made (cups_document_sink.hpp); tests wrap a sink to
// make a step fail.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/device_caps.hpp"

namespace platform {

class WorkerPool;

namespace gdi {
inline constexpr int icm_off = 1;
inline constexpr int icm_on = 2;
inline constexpr int black_on_white = 1;
inline constexpr int halftone = 4;
inline constexpr int error = -1;  // GDI_ERROR
inline constexpr std::uint32_t bi_rgb = 0;
}  // namespace gdi

// A BITMAPINFOHEADER.
struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows top to bottom
    std::uint16_t planes = 1;
    std::uint16_t bit_count = 32;
    std::uint32_t compression = gdi::bi_rgb;
    std::uint32_t size_image = 0;
    std::int32_t x_pels_per_meter = 0;
    std::int32_t y_pels_per_meter = 0;
    std::uint32_t clr_used = 0;
    std::uint32_t clr_important = 0;
};

// Device pixels, counted from the top-left corner of the printable area.
struct DeviceRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class DocumentSink {
  public:
    virtual ~DocumentSink() = default;

    // SetICMMode with icm_off or icm_on, before the document starts: nonzero on success, 0 when
    // the mode cannot be set.
    virtual int set_icm_mode(int mode) = 0;
    // StartDocW: the print system's positive job id, or 0 or less when it did not take the
    // document.
    virtual int start_doc(const std::string& document_name) = 0;
    // StartPage and EndPage: positive on success.
    virtual int start_page() = 0;
    // SetStretchBltMode: the previous mode, 0 on failure.
    virtual int set_stretch_blt_mode(int mode) = 0;
    // StretchDIBits of the whole bitmap (source origin 0, 0 and its full size; DIB_RGB_COLORS,
    // SRCCOPY) onto `destination`, clipped to the printable area: the number of scan lines, or
    // 0 or gdi::error. Only 32-bit BI_RGB bitmaps and positive destination extents are drawn.
    virtual int stretch_dib_bits(const DeviceRect& destination, const BitmapInfoHeader& header,
                                 std::span<const std::uint8_t> bits) = 0;
    virtual int end_page() = 0;
    // EndDoc: positive once the print system has accepted the whole document.
    virtual int end_doc() = 0;
    // AbortDoc: cancels the started document and its job; positive when that was done.
    virtual int abort_doc() = 0;
};

// Print documents on device contexts.
class DocumentSinks {
  public:
    virtual ~DocumentSinks() = default;
    // A document sink on the context made for this printer with these settings; nullptr when the
    // settings are not the print system's or the context reports no usable sheet. The sink does
    // its heavy work on the job's `workers`, which outlive it.
    virtual std::unique_ptr<DocumentSink> open(const std::string& printer,
                                               std::span<const std::uint8_t> settings,
                                               const DeviceContext& context,
                                               WorkerPool& workers) = 0;
};

}  // namespace platform
