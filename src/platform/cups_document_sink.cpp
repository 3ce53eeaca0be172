/*
 * Prints a document by writing it as a PDF straight into a CUPS job. The factory decodes the
 * driver settings, works out the sheet geometry from the device context and hands both to a sink.
 * Starting the document opens a connection, creates the job and begins the PDF stream, whose
 * output goes to the scheduler over that connection. Bitmaps are encoded as they arrive, but their
 * positions are collected and written when the page ends. A phase guards the order of calls, and a
 * call made out of turn returns a failure value and changes nothing.
 */
#include "platform/cups_document_sink.hpp"

#include <cups/cups.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/cups_devmode.hpp"
#include "platform/cups_handles.hpp"
#include "platform/cups_pdf_stream.hpp"
#include "platform/worker_pool.hpp"

namespace platform {
namespace {

constexpr int connect_timeout_ms = 30000;

// Owns the option array in the form CUPS wants. It must live until the call that takes it has
// returned.
class JobOptions {
  public:
    explicit JobOptions(const CupsOptions& options) {
        // cupsAddOption may move the array, so both the pointer and the returned count are kept
        // from each call.
        for (const auto& [name, value] : options)
            count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
    }
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

// One connection to the scheduler of a queue, with the queue's information.
struct Connection {
    cups::DestPtr dest;
    cups::HttpPtr http;
    cups::DestInfoPtr info;

    // Each handle is needed to get the next: the destination to connect, both of them to fetch the
    // information. When a step fails, the handles already obtained are released with the local
    // object.
    static std::optional<Connection> open(const std::string& printer) {
        if (printer.empty())
            return std::nullopt;  // the empty name would mean the default queue
        Connection connection;
        connection.dest.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr));
        if (!connection.dest)
            return std::nullopt;
        connection.http.reset(cupsConnectDest(connection.dest.get(), CUPS_DEST_FLAGS_NONE,
                                              connect_timeout_ms, nullptr, nullptr, 0, nullptr,
                                              nullptr));
        if (!connection.http)
            return std::nullopt;
        connection.info.reset(cupsCopyDestInfo(connection.http.get(), connection.dest.get()));
        if (!connection.info)
            return std::nullopt;
        return connection;
    }
};

// IPP success codes are the low numbers up to this one, so a job accepted with some attributes
// ignored or substituted counts as a success too.
bool succeeded(ipp_status_t status) {
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The page as the device context has it, in PDF points, with its printable area; and the sheet
// it is printed on, which is the page turned back upright when the page is landscape.
struct Sheet {
    double width = 0;
    double height = 0;
    PdfRect printable;
    double media_width = 0;
    double media_height = 0;
    PdfMatrix drawing;
    double points_per_pixel_x = 0;
    double points_per_pixel_y = 0;
    double printable_left_pixels = 0;
    double printable_top_pixels = 0;
};

std::optional<Sheet> sheet_of(const DeviceContext& context, bool landscape) {
    const double dpi_x = context.device_caps(DeviceCap::logpixelsx);
    const double dpi_y = context.device_caps(DeviceCap::logpixelsy);
    const double width = context.device_caps(DeviceCap::physicalwidth);
    const double height = context.device_caps(DeviceCap::physicalheight);
    // The resolutions are divisors below, and a page without area cannot be placed.
    if (!(dpi_x > 0 && dpi_y > 0 && width > 0 && height > 0))
        return std::nullopt;
    Sheet sheet;
    sheet.points_per_pixel_x = 72 / dpi_x;
    sheet.points_per_pixel_y = 72 / dpi_y;
    sheet.width = width * sheet.points_per_pixel_x;
    sheet.height = height * sheet.points_per_pixel_y;
    sheet.printable_left_pixels = context.device_caps(DeviceCap::physicaloffsetx);
    sheet.printable_top_pixels = context.device_caps(DeviceCap::physicaloffsety);
    const double printable_width = context.device_caps(DeviceCap::horzres);
    const double printable_height = context.device_caps(DeviceCap::vertres);
    // Pixels count down from the top and PDF points up from the bottom, so y is the distance from
    // the page's foot to the printable area's lower edge. At 600 dpi a point is worth 0.12 per
    // pixel: a height of 7016 with offset 100 and printable height 6816 gives 841.92 - 6916 * 0.12
    // = 12 points.
    sheet.printable = {
        .x = sheet.printable_left_pixels * sheet.points_per_pixel_x,
        .y = sheet.height -
             (sheet.printable_top_pixels + printable_height) * sheet.points_per_pixel_y,
        .width = printable_width * sheet.points_per_pixel_x,
        .height = printable_height * sheet.points_per_pixel_y,
    };
    sheet.media_width = sheet.width;
    sheet.media_height = sheet.height;
    if (landscape) {
        // As the device context reports it: the page turned a quarter counter-clockwise onto the
        // sheet, its top edge along the sheet's left edge.
        sheet.media_width = sheet.height;
        sheet.media_height = sheet.width;
        // Under PDF's matrix convention the page point (x, y) lands at (height - y, x) on the
        // sheet. The page's top left corner (0, height) therefore falls on the sheet's origin.
        // Positions elsewhere stay in page coordinates, and this one matrix does the turning.
        sheet.drawing = {.a = 0, .b = 1, .c = -1, .d = 0, .e = sheet.height, .f = 0};
    }
    return sheet;
}

// Accepts only uncompressed 32-bit bitmaps with enough data. A negative height is allowed and
// means rows stored from the top; INT32_MIN is refused because its absolute value does not fit an
// int.
bool drawable(const BitmapInfoHeader& header, std::span<const std::uint8_t> bits) {
    if (header.size != 40 || header.planes != 1 || header.bit_count != 32 ||
        header.compression != gdi::bi_rgb || header.width <= 0 || header.height == 0 ||
        header.height == INT32_MIN) {
        return false;
    }
    const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(header.height));
    // Dividing the size avoids a product that could overflow. For 100 by 50 pixels, 19999 bytes
    // give 4999 whole pixels and 49 whole rows, one too few.
    return bits.size() / 4 / static_cast<std::uint64_t>(header.width) >= rows;
}

// The sink keeps its own copies of the printer name, options and sheet, but only a reference to
// the worker pool, which must outlive it.
class CupsDocumentSink final : public DocumentSink {
  public:
    CupsDocumentSink(std::string printer, CupsOptions options, Sheet sheet, WorkerPool& workers)
        : printer_(std::move(printer)),
          options_(std::move(options)),
          sheet_(sheet),
          workers_(workers) {
        // GDI places every bitmap at device pixels; the print system must not fit the page again.
        options_["print-scaling"] = "none";
    }

    ~CupsDocumentSink() override {
        // A document neither finished nor aborted must not print half.
        if (phase_ == Phase::document || phase_ == Phase::page)
            abort_doc();
    }

    // Allowed only before the document starts, because the options are sent when the job is
    // created and later changes would not reach it.
    int set_icm_mode(int mode) override {
        if (phase_ != Phase::ready || (mode != gdi::icm_off && mode != gdi::icm_on))
            return 0;
        if (mode == gdi::icm_off)
            options_["cm-calibration"] = "true";
        else
            options_.erase("cm-calibration");
        return 1;
    }

    int start_doc(const std::string& document_name) override {
        if (phase_ != Phase::ready)
            return 0;
        auto connection = Connection::open(printer_);
        if (!connection)
            return 0;
        connection_ = std::move(*connection);
        const JobOptions options(options_);
        int job = 0;
        if (!succeeded(cupsCreateDestJob(connection_.http.get(), connection_.dest.get(),
                                         connection_.info.get(), &job, document_name.c_str(),
                                         options.count(), options.options())) ||
            job <= 0) {
            // No job exists at this point, so the phase stays ready and there is nothing to
            // cancel.
            return 0;
        }
        // The job number and phase are set before the document is opened, because abort_doc acts
        // only in an open phase and needs the number to cancel the job if a later step fails.
        job_ = job;
        phase_ = Phase::document;
        if (cupsStartDestDocument(connection_.http.get(), connection_.dest.get(),
                                  connection_.info.get(), job_, document_name.c_str(),
                                  CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
            abort_doc();
            return 0;
        }
        // The callback holds a bare pointer to the connection, so the stream must not be used
        // after connection_ is replaced. A write that does not answer HTTP_STATUS_CONTINUE is
        // reported to the stream as a failure.
        pdf_.emplace(
            [http = connection_.http.get()](std::string_view bytes) {
                return cupsWriteRequestData(http, bytes.data(), bytes.size()) ==
                       HTTP_STATUS_CONTINUE;
            },
            workers_);
        if (!pdf_->start()) {
            abort_doc();
            return 0;
        }
        return job_;
    }

    int start_page() override {
        if (phase_ != Phase::document)
            return 0;
        images_.clear();
        phase_ = Phase::page;
        return 1;
    }

    // Returns the mode that was in force before, or 0 for a value outside the range. The new mode
    // affects pictures drawn afterwards, since stretch_dib_bits reads it at each call.
    int set_stretch_blt_mode(int mode) override {
        if (mode < gdi::black_on_white || mode > gdi::halftone)
            return 0;
        const int previous = stretch_mode_;
        stretch_mode_ = mode;
        return previous;
    }

    // Draws the whole bitmap into the destination, given in device pixels from the printable
    // area's corner. A bad phase, bitmap or empty destination gives gdi::error, a stream that
    // refuses the picture gives 0, and success gives the number of bitmap rows.
    int stretch_dib_bits(const DeviceRect& destination, const BitmapInfoHeader& header,
                         std::span<const std::uint8_t> bits) override {
        if (phase_ != Phase::page || !drawable(header, bits) || destination.width <= 0 ||
            destination.height <= 0) {
            return gdi::error;
        }
        const BgraPicture picture{.pixels = bits,
                                  .width = static_cast<std::uint32_t>(header.width),
                                  .height = static_cast<std::uint32_t>(std::abs(header.height)),
                                  .bottom_up = header.height > 0};
        const auto object = pdf_->image(picture, stretch_mode_ == gdi::halftone);
        if (!object)
            return 0;
        // The printable offset is added because the destination does not include it. At 600 dpi,
        // offset 100, y 500 and height 1000 give a top of 72 and a height of 120 points; on a page
        // 841.92 points high the picture's lower edge is then at 649.92.
        const double top =
            (sheet_.printable_top_pixels + destination.y) * sheet_.points_per_pixel_y;
        const double height = destination.height * sheet_.points_per_pixel_y;
        images_.push_back(
            {.object = *object,
             .at = {.x = (sheet_.printable_left_pixels + destination.x) * sheet_.points_per_pixel_x,
                    .y = sheet_.height - top - height,
                    .width = destination.width * sheet_.points_per_pixel_x,
                    .height = height}});
        return static_cast<int>(picture.height);
    }

    int end_page() override {
        if (phase_ != Phase::page)
            return 0;
        // The sheet size is that of the paper, while the printable area and image positions are in
        // page coordinates, which the drawing matrix maps onto it. If writing fails, the phase
        // stays at page, so the document can still be aborted.
        if (!pdf_->page(sheet_.media_width, sheet_.media_height, sheet_.drawing, sheet_.printable,
                        images_)) {
            return 0;
        }
        images_.clear();
        phase_ = Phase::document;
        // The finished page goes to the scheduler now rather than when the buffer fills.
        return httpFlushWrite(connection_.http.get()) < 0 ? 0 : 1;
    }

    int end_doc() override {
        // When either finishing step fails, the phase remains document, so abort_doc or the
        // destructor still cancels the job. A page left open also makes this return 0.
        if (phase_ != Phase::document || !pdf_->finish())
            return 0;
        if (!succeeded(cupsFinishDestDocument(connection_.http.get(), connection_.dest.get(),
                                              connection_.info.get()))) {
            return 0;
        }
        phase_ = Phase::finished;
        return 1;
    }

    // Gives 1 only when the scheduler accepts the cancellation. A 0 can mean that no document was
    // open, that no new connection could be made, or that the cancellation was refused.
    int abort_doc() override {
        if (phase_ != Phase::document && phase_ != Phase::page)
            return 0;
        // Changed before anything can fail, so the cancellation is tried once and a later call,
        // including the destructor's, does nothing.
        phase_ = Phase::aborted;
        // The stream goes first because its callback points into the connection dropped next.
        pdf_.reset();
        // The document request cannot be finished now: drop it with its connection, then cancel
        // the job over a new one.
        connection_ = {};
        auto connection = Connection::open(printer_);
        if (!connection)
            return 0;
        return succeeded(cupsCancelDestJob(connection->http.get(), connection->dest.get(), job_))
                   ? 1
                   : 0;
    }

  private:
    // The normal path is ready, document, then page and back to document for each page, and
    // finished. From document or page an abort leads to aborted. Nothing leaves finished or
    // aborted, so a sink prints one document.
    enum class Phase { ready, document, page, finished, aborted };

    std::string printer_;
    CupsOptions options_;
    Sheet sheet_;
    WorkerPool& workers_;
    Phase phase_ = Phase::ready;
    int stretch_mode_ = gdi::black_on_white;
    Connection connection_;
    int job_ = 0;
    // Declared after connection_, so it is destroyed before the connection its callback uses.
    std::optional<PdfStream> pdf_;
    std::vector<PlacedImage> images_;
};

class CupsDocumentSinks final : public DocumentSinks {
  public:
    // Returns null when the settings are not this driver's or the context reports no usable page.
    // No connection is made yet; a missing printer shows up in start_doc.
    std::unique_ptr<DocumentSink> open(const std::string& printer,
                                       std::span<const std::uint8_t> settings,
                                       const DeviceContext& context, WorkerPool& workers) override {
        auto options = decode_devmode(settings);
        if (!options)
            return nullptr;
        // Landscape pages are turned onto the sheet here; the print system only gives the sheet
        // the half turn of the reverse orientations.
        const bool landscape = landscape_orientation(*options);
        const auto orientation = options->find("orientation-requested");
        // The landscape test must come before this, since it reads the value replaced here.
        // Landscape 4 becomes "3", leaving only the turn done by the drawing matrix. Reverse
        // landscape 5 becomes "6", so the matrix gives the quarter turn and the print system the
        // half turn. Portrait 3 and reverse portrait 6 keep their values.
        if (orientation != options->end())
            orientation->second = reverse_orientation(*options) ? "6" : "3";
        const auto sheet = sheet_of(context, landscape);
        if (!sheet)
            return nullptr;
        return std::make_unique<CupsDocumentSink>(printer, std::move(options).take(), *sheet,
                                                  workers);
    }
};

}  // namespace

// The caller owns the factory. It holds no state, so each sink it opens is independent of it.
std::unique_ptr<DocumentSinks> cups_document_sinks() {
    return std::make_unique<CupsDocumentSinks>();
}

}  // namespace platform
