#pragma once
// Opening the artwork of a request (PDF, PNG or JPEG) and measuring its pages in millimetres.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

#include "native/records/document_info.hpp"
#include "native/records/helper_request.hpp"
#include "platform/poppler_document.hpp"
#include "platform/result.hpp"
#include "windows_print/records/paper.hpp"

namespace windows_print {

inline constexpr std::uint64_t max_pdf_bytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t max_source_pixels = 100'000'000;

// Owned by one engine operation and dropped at its end.
struct Artwork {
    struct Pdf {
        platform::PdfDocument document;
    };
    struct Image {
        std::filesystem::path path;     // as the artwork check returned it
        std::uint16_t orientation = 1;  // EXIF 1..8
    };
    std::variant<Pdf, Image> form;
};

// A pixel image's measurement, already in display orientation.
struct ImageSize {
    double width_mm = 0;
    double height_mm = 0;
    double dpi_x = 0;
    double dpi_y = 0;
    std::uint16_t orientation = 1;
    bool embedded_icc_profile = false;
    bool resolution_assumed = false;  // 72 DPI supplied because the file had none
};

struct OpenedArtwork {
    Artwork artwork;
    native::DocumentInfo document;
};

// Without a sheet the pages are measured and scaled only (`fits` absent).
Result<OpenedArtwork> artwork(const native::HelperRequest& request,
                              const std::optional<Paper>& sheet);

// "jpg" or "jpeg", ASCII case ignored: the artwork kind comes from the extension alone.
bool has_jpeg_extension(const std::filesystem::path& path);

// `dpi_override` applies to both axes; `assume_72_dpi` permits 72 DPI for a file without one.
Result<ImageSize> image_size_optional(const std::filesystem::path& path,
                                      std::optional<double> dpi_override, bool assume_72_dpi);

// The /UserUnit of every page in page order, checked against the renderer's page count.
Result<std::vector<double>> pdf_units(const std::filesystem::path& path,
                                      std::size_t renderer_page_count);

}  // namespace windows_print
