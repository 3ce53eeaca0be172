#include "platform/poppler_document.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "json/integer_format.hpp"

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

void remember_diagnostic(const std::string& message, void*) {
    last_diagnostic = message;
}

// A one-page document rendered once before any other poppler work: poppler sets up its shared
// colour state lazily and without a lock on the first render.
std::string warm_up_document() {
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 8 8] /Contents 4 0 R >>",
        "<< /Length 20 >>\nstream\n0 0 1 rg 0 0 4 4 re f\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::string xref = "xref\n0 5\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < 4; ++i) {
        xref += json::format_padded(pdf.size(), 10) + " 00000 n \n";
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref_offset = pdf.size();
    return pdf + xref + "trailer << /Size 5 /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref_offset) + "\n%%EOF\n";
}

void prepare_poppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(&remember_diagnostic, nullptr);
        const std::string pdf = warm_up_document();
        std::unique_ptr<poppler::document> doc(
            poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
        if (!doc)
            return;
        std::unique_ptr<poppler::page> page(doc->create_page(0));
        if (!page)
            return;
        poppler::page_renderer renderer;
        (void)renderer.render_page(page.get(), 1.0, 1.0);
    });
}

struct Points {
    double width = 0;
    double height = 0;
};

// The crop box as poppler shows it (already within the media box), turned by the page's /Rotate.
Points displayed_points(const poppler::page& page) {
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    Points points{box.width(), box.height()};
    const auto orientation = page.orientation();
    if (orientation == poppler::page::landscape || orientation == poppler::page::seascape) {
        std::swap(points.width, points.height);
    }
    return points;
}

}  // namespace

struct PdfDocument::State {
    std::filesystem::path path;
    std::unique_ptr<poppler::document> document;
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
    state->document.reset(poppler::document::load_from_file(path.string()));
    if (!state->document) {
        std::string message = "The PDF file is damaged or cannot be read";
        if (!last_diagnostic.empty())
            message += ": " + last_diagnostic;
        return fail(coded(std::move(message), invalid_data_code));
    }
    if (state->document->is_locked()) {
        return fail(coded("The PDF file is protected by a password", wrong_password_code));
    }
    return PdfDocument(std::move(state));
}

Result<PdfDocument> PdfDocument::reopen() const {
    return open(state_->path);
}

std::size_t PdfDocument::page_count() const {
    const int pages = state_->document->pages();
    return pages > 0 ? static_cast<std::size_t>(pages) : 0;
}

Result<PdfPageSize> PdfDocument::page_size(std::size_t index) const {
    if (index >= page_count())
        return fail(coded("The page index is out of range", invalid_argument_code));
    std::unique_ptr<poppler::page> page(state_->document->create_page(static_cast<int>(index)));
    if (!page)
        return fail(coded("The PDF page cannot be read", failure_code));
    const Points points = displayed_points(*page);
    // Measured as 0 × 0 such a page would seem to fit and only fail once a job has started.
    if (!(points.width > 0) || !(points.height > 0))
        return fail(coded("The PDF page has no area", invalid_data_code));
    return PdfPageSize{static_cast<float>(points.width * 96.0 / 72.0),
                       static_cast<float>(points.height * 96.0 / 72.0)};
}

struct PdfPagePixels::Storage {
    poppler::image image;
    std::vector<std::uint8_t> packed;  // when poppler's rows carry padding
};

PdfPagePixels::PdfPagePixels(std::unique_ptr<Storage> storage, std::span<std::uint8_t> bytes,
                             std::uint32_t width, std::uint32_t height)
    : storage_(std::move(storage)), bytes_(bytes), width_(width), height_(height) {}
PdfPagePixels::PdfPagePixels(PdfPagePixels&&) noexcept = default;
PdfPagePixels& PdfPagePixels::operator=(PdfPagePixels&&) noexcept = default;
PdfPagePixels::~PdfPagePixels() = default;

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
    if (index >= page_count())
        return fail(coded("The page index is out of range", invalid_argument_code));
    std::unique_ptr<poppler::page> page(state_->document->create_page(static_cast<int>(index)));
    if (!page)
        return fail(coded("The PDF page cannot be read", failure_code));
    const Points points = displayed_points(*page);
    if (!(points.width > 0) || !(points.height > 0)) {
        return fail(coded("The PDF page has no area", invalid_data_code));
    }

    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    // Resolutions that stretch the displayed page onto exactly the requested pixels.
    const double x_resolution = width * 72.0 / points.width;
    const double y_resolution = height * 72.0 / points.height;
    auto storage = std::make_unique<PdfPagePixels::Storage>();
    storage->image = renderer.render_page(page.get(), x_resolution, y_resolution, 0, 0,
                                          static_cast<int>(width), static_cast<int>(height));
    page.reset();
    poppler::image& image = storage->image;
    if (!image.is_valid() || image.width() != static_cast<int>(width) ||
        image.height() != static_cast<int>(height)) {
        return fail(coded("The PDF page could not be rendered", failure_code));
    }
    // argb32 is 0xAARRGGBB in native order: B, G, R, A in memory on this little-endian machine.
    // The picture is poppler's only copy, so taking its bytes for writing copies nothing.
    const std::size_t row_bytes = std::size_t{width} * 4;
    const std::size_t stride = static_cast<std::size_t>(image.bytes_per_row());
    auto* data = reinterpret_cast<std::uint8_t*>(image.data());
    if (stride == row_bytes) {
        const std::span<std::uint8_t> bytes(data, row_bytes * height);
        return PdfPagePixels(std::move(storage), bytes, width, height);
    }
    storage->packed.resize(row_bytes * height);
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(storage->packed.data() + y * row_bytes, data + y * stride, row_bytes);
    storage->image = poppler::image();
    const std::span<std::uint8_t> bytes(storage->packed);
    return PdfPagePixels(std::move(storage), bytes, width, height);
}

}  // namespace platform
