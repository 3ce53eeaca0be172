#include "platform/poppler_document.hpp"

#include <poppler/ErrorCodes.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/SplashOutputDev.h>
#include <poppler/Stream.h>
#include <poppler/goo/GooString.h>
#include <poppler/splash/SplashBitmap.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "platform/pdf_file_writer.hpp"

namespace platform {
namespace {

// Codes of the platform's own PDF renderer for the same faults.
constexpr std::uint32_t invalid_data_code = 0x8007000D;
constexpr std::uint32_t wrong_password_code = 0x8007052B;
constexpr std::uint32_t failure_code = 0x80004005;
constexpr std::uint32_t invalid_argument_code = 0x80070057;

std::string coded(std::string message, std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return message + " (" + text + ")";
}

// poppler reports its diagnostics through one process-wide function; each thread keeps the last
// one it caused, so a failure text names the cause of that thread's own failure.
thread_local std::string last_diagnostic;

void remember_diagnostic(ErrorCategory, Goffset position, const char* message) {
    last_diagnostic = position >= 0 ? "error (" + std::to_string(position) + "): " : "error: ";
    last_diagnostic += message;
}

struct Points {
    double width = 0;
    double height = 0;
};

// The crop box (already within the media box), turned by the page's /Rotate.
Points displayed_points(Page& page) {
    Points points{page.getCropWidth(), page.getCropHeight()};
    const int rotate = page.getRotate();
    if (rotate == 90 || rotate == 270)
        std::swap(points.width, points.height);
    return points;
}

// Draws pages into poppler's own picture: B, G, R and an opaque fourth byte, on white paper. The
// picture is kept and drawn over when the next page has the same size, so the pages of a document
// reuse one buffer and none is copied.
class PageRenderer {
  public:
    explicit PageRenderer(PDFDoc& document)
        : device_(splashModeXBGR8, 4, false, white_paper(), true) {
        device_.setFontAntialias(true);
        device_.setFreeTypeHinting(false, false);
        device_.setVectorAntialias(true);
        device_.startDoc(&document);
    }

    // Page `index` (from 0) stretched onto width × height pixels: its picture, or nullptr.
    SplashBitmap* render(PDFDoc& document, int index, double x_resolution, double y_resolution,
                         int width, int height) {
        document.displayPageSlice(&device_, index + 1, x_resolution, y_resolution, 0, false, true,
                                  false, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr,
                                  true);
        return device_.getBitmap();
    }

  private:
    static SplashColorPtr white_paper() {
        static SplashColor white = {255, 255, 255, 255};
        return white;
    }

    SplashOutputDev device_;
};

// A one-page document rendered once before any other poppler work: poppler sets up its shared
// colour state lazily and without a lock on the first render.
void render_warm_up_page() {
    static const std::string pdf = warm_up_document();
    Object no_dictionary;
    PDFDoc document(
        new MemStream(pdf.data(), 0, static_cast<Goffset>(pdf.size()), std::move(no_dictionary)));
    if (!document.isOk())
        return;
    PageRenderer renderer(document);
    (void)renderer.render(document, 0, 72, 72, 8, 8);
}

void prepare_poppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        globalParams = std::make_unique<GlobalParams>();
        setErrorCallback(&remember_diagnostic);
        render_warm_up_page();
    });
}

}  // namespace

// Rendered once before any other poppler work: poppler sets up its shared colour state lazily and
// without a lock on the first render.
std::string warm_up_document() {
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents 4 0 R >>",
        "<< /Length 20 >>\nstream\n0 0 1 rg 0 0 4 4 re f\nendstream",
    };
    return pdf_file("%PDF-1.4\n", objects, 1, PdfTrailerLayout::same_line);
}

struct PdfDocument::State {
    std::filesystem::path path;
    std::unique_ptr<PDFDoc> document;
    std::unique_ptr<PageRenderer> renderer;  // made on the first render
};

PdfDocument::PdfDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

Result<PdfDocument> PdfDocument::open(const std::filesystem::path& path) {
    prepare_poppler();
    last_diagnostic.clear();
    auto state = std::make_unique<State>();
    state->path = path;
    state->document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path.string()));
    if (state->document->getErrorCode() == errEncrypted)
        return fail(coded("The PDF file is protected by a password", wrong_password_code));
    if (!state->document->isOk()) {
        std::string message = "The PDF file is damaged or cannot be read";
        if (!last_diagnostic.empty())
            message += ": " + last_diagnostic;
        return fail(coded(std::move(message), invalid_data_code));
    }
    return PdfDocument(std::move(state));
}

Result<PdfDocument> PdfDocument::reopen() const {
    return open(state_->path);
}

std::size_t PdfDocument::page_count() const {
    const int pages = state_->document->getNumPages();
    return pages > 0 ? static_cast<std::size_t>(pages) : 0;
}

namespace {

Result<Points> page_points(PDFDoc& document, std::size_t index, std::size_t page_count) {
    if (index >= page_count)
        return fail(coded("The page index is out of range", invalid_argument_code));
    Page* page = document.getPage(static_cast<int>(index) + 1);
    if (page == nullptr)
        return fail(coded("The PDF page cannot be read", failure_code));
    const Points points = displayed_points(*page);
    // Measured as 0 × 0 such a page would seem to fit and only fail once a job has started.
    if (!(points.width > 0) || !(points.height > 0))
        return fail(coded("The PDF page has no area", invalid_data_code));
    return points;
}

}  // namespace

Result<PdfPageSize> PdfDocument::page_size(std::size_t index) const {
    const Points points = TRY(page_points(*state_->document, index, page_count()));
    return PdfPageSize{static_cast<float>(points.width * 96.0 / 72.0),
                       static_cast<float>(points.height * 96.0 / 72.0)};
}

Result<std::vector<std::uint8_t>> PdfDocument::render_page(std::size_t index, std::uint32_t width,
                                                           std::uint32_t height) const {
    const PdfPagePixels page = TRY(render_page_pixels(index, width, height));
    return std::vector<std::uint8_t>(page.bytes().begin(), page.bytes().end());
}

Result<PdfPagePixels> PdfDocument::render_page_pixels(std::size_t index, std::uint32_t width,
                                                      std::uint32_t height) const {
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return fail(coded("The requested page size is invalid", invalid_argument_code));
    }
    const Points points = TRY(page_points(*state_->document, index, page_count()));
    if (!state_->renderer)
        state_->renderer = std::make_unique<PageRenderer>(*state_->document);
    // Resolutions that stretch the displayed page onto exactly the requested pixels.
    const double x_resolution = width * 72.0 / points.width;
    const double y_resolution = height * 72.0 / points.height;
    SplashBitmap* bitmap =
        state_->renderer->render(*state_->document, static_cast<int>(index), x_resolution,
                                 y_resolution, static_cast<int>(width), static_cast<int>(height));
    const std::size_t row_bytes = std::size_t{width} * 4;
    if (bitmap == nullptr || bitmap->getDataPtr() == nullptr ||
        bitmap->getWidth() != static_cast<int>(width) ||
        bitmap->getHeight() != static_cast<int>(height) ||
        static_cast<std::size_t>(bitmap->getRowSize()) != row_bytes) {
        return fail(coded("The PDF page could not be rendered", failure_code));
    }
    const std::span<std::uint8_t> bytes(bitmap->getDataPtr(), row_bytes * height);
    return PdfPagePixels(bytes, width, height);
}

}  // namespace platform
