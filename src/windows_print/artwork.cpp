/*
 * Opens the PDF, PNG or JPEG named by a request, measures it in millimetres and applies the
 * placement and sheet rule to its pages. The extension alone picks the branch. For a PDF, the
 * renderer's page sizes are multiplied by unit factors that a second library reads; for an image,
 * the decoder's pixel size is combined with a resolution from the request or from the file's
 * metadata. Both branches end in describe, which fills the record returned beside the opened
 * artwork.
 */
#include "windows_print/artwork.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>

#include "native/records/page_rule.hpp"
#include "native/records/validate_file.hpp"
#include "platform/chunked_png.hpp"
#include "platform/file_read.hpp"
#include "platform/jpeg_decoder.hpp"
#include "platform/png_codec.hpp"
#include "platform/qpdf_page_units.hpp"
#include "platform/system_error.hpp"
#include "windows_print/engine_error.hpp"
#include "windows_print/image_metadata.hpp"

namespace windows_print {
namespace {

enum class Kind { pdf, png, jpeg };

// The wanted text must be lower-case and without a dot, as only the path's side is lowered. The
// cast to unsigned char is needed because tolower is undefined for negative values, which bytes
// above 127 become where char is signed.
bool extension_is(const std::filesystem::path& path, std::string_view wanted) {
    std::string extension = path.extension().string();
    if (extension.empty())
        return false;
    extension.erase(0, 1);
    return std::equal(
        extension.begin(), extension.end(), wanted.begin(), wanted.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Whatever is neither PDF nor JPEG by name, a name without an extension included, counts as PNG
// and is left to the PNG decoder to accept or refuse.
Kind kind_of(const std::filesystem::path& path) {
    if (extension_is(path, "pdf"))
        return Kind::pdf;
    if (has_jpeg_extension(path))
        return Kind::jpeg;
    return Kind::png;
}

constexpr std::size_t max_metadata_bytes = std::size_t{16} << 20;

// At most the first 16 MiB: metadata lives in the head of an image file.
Result<std::vector<std::uint8_t>> read_head(const std::filesystem::path& path) {
    platform::FileContent head = platform::read_file_head(path, max_metadata_bytes);
    if (head.error_number != 0)
        return fail(platform::system_error_text(head.error_number));
    return std::vector<std::uint8_t>(head.bytes.begin(), head.bytes.end());
}

// Dots per inch along the stored pixel axes, before any orientation is applied.
struct Resolution {
    double x = 0;
    double y = 0;
};

// The last well-formed pHYs chunk in metres, anywhere in the data read; check values are not
// verified, and the scan stops where a chunk runs past the data.
std::optional<Resolution> png_resolution(const std::vector<std::uint8_t>& data) {
    if (data.size() < 20)
        return std::nullopt;
    std::optional<Resolution> found;
    platform::walk_png_chunks(data, [&](const platform::PngChunk& chunk) {
        // A pHYs body is two big-endian 32-bit densities and a unit byte, where 1 means per metre.
        // The size test comes first because the unit byte and both reads rely on it. An inch is
        // 0.0254 m, so 11811 pixels per metre give 11811 × 0.0254 = 299.9994 DPI. A chunk with a
        // zero on either axis is passed over and leaves an earlier find standing.
        if (chunk.is("pHYs") && chunk.data.size() == 9 && chunk.data[8] == 1) {
            const double x = platform::read_be32(chunk.data, 0).value() * 0.0254;
            const double y = platform::read_be32(chunk.data, 4).value() * 0.0254;
            if (x > 0 && y > 0)
                found = Resolution{x, y};
        }
        return true;
    });
    return found;
}

struct PixelDimensions {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

Result<PixelDimensions> decoder_dimensions(const std::filesystem::path& path) {
    if (has_jpeg_extension(path)) {
        const platform::JpegHeader header = TRY(platform::jpeg_header(path));
        return PixelDimensions{header.width, header.height};
    }
    const platform::PngHeader header = TRY(platform::png_header(path));
    return PixelDimensions{header.width, header.height};
}

bool valid_resolution(double dpi) {
    return std::isfinite(dpi) && dpi >= 1 && dpi <= 9600;
}

struct MeasuredPdf {
    platform::PdfDocument document;
    std::vector<native::MeasuredPage> pages;
};

Result<MeasuredPdf> measure_pdf(const std::filesystem::path& path) {
    platform::PdfDocument document = TRY(platform::PdfDocument::open(path));
    const std::size_t count = document.page_count();
    // Checked before the second library reads the file and before each page is measured, so both
    // steps work on a bounded page count.
    if (count < 1 || count > 500)
        return fail("Choose a PDF with 1–500 pages.");
    const std::vector<double> units = TRY(pdf_units(path, count));
    std::vector<native::MeasuredPage> pages;
    pages.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const platform::PdfPageSize size = TRY(document.page_size(i));
        // Page sizes count 96 units to the inch: 816 units are 816 × 25.4 / 96 = 215.9 mm, and a
        // UserUnit of 2 makes that 431.8 mm. Indexing units by page holds because pdf_units fails
        // when the counts differ.
        pages.push_back({size.width * 25.4 / 96 * units[i], size.height * 25.4 / 96 * units[i]});
    }
    return MeasuredPdf{std::move(document), std::move(pages)};
}

native::DocumentInfo describe(std::string format, std::string_view source_profile,
                              native::PageFacts facts) {
    native::DocumentInfo document;
    document.format = std::move(format);
    // Must come before the next line, which moves the pages out and would leave nothing reliable
    // to count.
    document.page_count = facts.pages.size();
    document.pages = std::move(facts.pages);
    document.warnings = {std::string(native::measuring_warning)};
    document.fits = facts.fits;
    document.requires_clipping = facts.requires_clipping;
    document.source_color_profile = std::string(source_profile);
    document.color_management = std::string(native::color_management_printer);
    return document;
}

}  // namespace

bool has_jpeg_extension(const std::filesystem::path& path) {
    return extension_is(path, "jpg") || extension_is(path, "jpeg");
}

Result<std::vector<double>> pdf_units(const std::filesystem::path& path,
                                      std::size_t renderer_page_count) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return fail(err(error));
    // The file size is tested before qpdf is given the file, so an oversized PDF is refused
    // without being parsed.
    if (size > max_pdf_bytes)
        return fail("PDF exceeds the safe 512 MB metadata limit.");
    auto pages = platform::qpdf_page_user_units(path);
    if (!pages)
        return fail("PDF physical metadata could not be validated: " + pages.error());
    // Factors are matched to pages by position alone; with differing counts a factor could scale
    // the wrong page.
    if (pages->size() != renderer_page_count) {
        return fail("PDF render and metadata page counts disagree. Output is blocked.");
    }
    std::vector<double> units;
    units.reserve(pages->size());
    // Each page carries its own result, and one bad page fails the whole list.
    for (Result<float>& unit : *pages) {
        const double value = TRY(std::move(unit));
        // The finite test is not redundant: NaN is neither <= 0 nor > 75000 and would pass both
        // comparisons.
        if (!std::isfinite(value) || value <= 0 || value > 75000) {
            return fail("PDF UserUnit is outside the supported physical range.");
        }
        units.push_back(value);
    }
    return units;
}

Result<ImageSize> image_size_optional(const std::filesystem::path& path,
                                      std::optional<double> dpi_override, bool assume_72_dpi) {
    const PixelDimensions pixels = TRY(decoder_dimensions(path));
    const std::vector<std::uint8_t> head = TRY(read_head(path));

    ImageSize size;
    std::optional<Resolution> file_resolution;
    if (has_jpeg_extension(path)) {
        // Read even when the caller overrides the resolution, because the orientation and the
        // profile flag come from here too. Metadata that fails to parse therefore fails the whole
        // measurement.
        const image_metadata::JpegMetadata metadata = TRY(image_metadata::jpeg(head));
        if (metadata.density)
            file_resolution = Resolution{metadata.density->first, metadata.density->second};
        size.orientation = metadata.orientation;
        size.embedded_icc_profile = metadata.embedded_icc_profile;
    } else {
        file_resolution = png_resolution(head);
    }

    Resolution resolution;
    // The caller's value wins over the file's, and 72 DPI is used only if neither exists and the
    // caller permits it. Only that last case sets resolution_assumed.
    if (dpi_override) {
        resolution = {*dpi_override, *dpi_override};
    } else if (file_resolution) {
        resolution = *file_resolution;
    } else if (assume_72_dpi) {
        resolution = {72, 72};
        size.resolution_assumed = true;
    } else {
        return fail(
            "This image has no saved print size. Choose the size of the whole sheet to continue.");
    }
    // Applied after the choice, so requested and stored values meet the same range, and the
    // divisions below never see zero or NaN.
    if (!valid_resolution(resolution.x) || !valid_resolution(resolution.y)) {
        return fail("Image resolution must be between 1 and 9600 DPI.");
    }
    // The sides are held in 64 bits, so the product of two 32-bit sizes cannot wrap before the
    // comparison. 10,000 × 10,000 pixels are just allowed; one more row is refused.
    if (pixels.width < 1 || pixels.height < 1 || pixels.width * pixels.height > max_source_pixels) {
        return fail("Image dimensions exceed the Windows raster limit.");
    }
    const double width = static_cast<double>(pixels.width);
    const double height = static_cast<double>(pixels.height);
    // EXIF orientations 5 to 8 swap the sides, and each side keeps the resolution of its own
    // stored axis. A 6000 × 4000 image at 300 × 600 DPI with orientation 6 becomes 4000 × 25.4 /
    // 600 = 169.3 mm wide and 6000 × 25.4 / 300 = 508 mm high.
    if (size.orientation >= 5) {
        size.width_mm = height * 25.4 / resolution.y;
        size.height_mm = width * 25.4 / resolution.x;
        size.dpi_x = resolution.y;
        size.dpi_y = resolution.x;
    } else {
        size.width_mm = width * 25.4 / resolution.x;
        size.height_mm = height * 25.4 / resolution.y;
        size.dpi_x = resolution.x;
        size.dpi_y = resolution.y;
    }
    return size;
}

Result<OpenedArtwork> artwork(const native::HelperRequest& request,
                              const std::optional<Paper>& sheet) {
    if (!request.file_path)
        return fail("Choose ready PDF, PNG or JPEG artwork.");
    const std::filesystem::path path = TRY(native::validate_file(*request.file_path));
    const native::Placement placement{request.scale_percent, request.offset_x_mm,
                                      request.offset_y_mm, request.allow_paper_clipping};

    if (kind_of(path) == Kind::pdf) {
        MeasuredPdf pdf = TRY(measure_pdf(path));
        native::DocumentInfo document =
            describe("PDF", native::source_profile_pdf,
                     native::apply_page_rule(pdf.pages, placement, sheet));
        return OpenedArtwork{Artwork{Artwork::Pdf{std::move(pdf.document)}}, std::move(document)};
    }

    // png_dpi overrides the resolution of a JPEG as well. With false as the last argument, an
    // image without a stored resolution fails unless the request supplies one.
    const ImageSize size = TRY(image_size_optional(path, request.png_dpi, false));
    const bool jpeg = kind_of(path) == Kind::jpeg;
    // The profile flag is filled for JPEG only, so a PNG gets one fixed label whatever it
    // contains.
    const std::string_view source_profile =
        !jpeg ? native::source_profile_png
              : (size.embedded_icc_profile ? native::source_profile_jpeg_embedded
                                           : native::source_profile_jpeg_assumed);
    const native::MeasuredPage page{size.width_mm, size.height_mm};
    native::DocumentInfo document =
        describe(jpeg ? "JPEG" : "PNG", source_profile,
                 native::apply_page_rule(std::span(&page, 1), placement, sheet));
    document.dpi_x = size.dpi_x;
    document.dpi_y = size.dpi_y;
    // An image travels on as path and orientation, with no pixels held, whereas the PDF branch
    // passes on the document it already opened.
    return OpenedArtwork{Artwork{Artwork::Image{path, size.orientation}}, std::move(document)};
}

}  // namespace windows_print
