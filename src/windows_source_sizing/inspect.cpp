#include "windows_source_sizing/inspect.hpp"

#include <string>
#include <utility>

#include "native/records/validate_file.hpp"
#include "windows_print/apartment.hpp"
#include "windows_source_sizing/checked_pdf.hpp"

namespace windows_print::source_sizing {
namespace {

constexpr double assumed_dpi = 72;

// Full scale and no offsets, so the measured size is the source's own.
native::HelperRequest measurement_request(const std::filesystem::path& checked) {
    native::HelperRequest request;
    request.file_path = checked.string();
    request.scale_percent = 100;
    request.offset_x_mm = 0;
    request.offset_y_mm = 0;
    return request;
}

// One warning goes to the front and the other to the end, leaving those already present between
// them.
void warn_of_pixel_proportions(std::vector<std::string>& warnings) {
    warnings.insert(warnings.begin(),
                    "This image has no saved print size. Choose the size of the whole sheet to "
                    "continue.");
    warnings.emplace_back(
        "Source dimensions use pixel coordinates at 72 units per inch for proportions only; they "
        "are not a known physical print size.");
}

}  // namespace

Result<OpenedArtwork> inspect(const std::filesystem::path& path) {
    const std::filesystem::path checked = TRY(native::validate_file(path.string()));
    native::HelperRequest request = measurement_request(checked);
    bool without_print_size = false;
    if (is_pdf(checked)) {
        TRY(checked_pdf(checked));  // a gate only; the measuring opens the file again
    } else {
        const ImageSize size = TRY(image_size_optional(checked, std::nullopt, true));
        if (size.resolution_assumed) {
            // At this density an image of 720 by 360 pixels counts as 10 by 5 inches; only the 2:1
            // ratio means anything.
            request.png_dpi = assumed_dpi;
            without_print_size = true;
        }
    }
    OpenedArtwork opened = TRY(artwork(request, std::nullopt));
    if (without_print_size)
        warn_of_pixel_proportions(opened.document.warnings);
    return opened;
}

Result<native::DocumentInfo> source_info(const std::filesystem::path& path) {
    // Declared before the artwork so that it is destroyed after it, and still held while the
    // artwork is released.
    const Apartment apartment = TRY(Apartment::enter());
    OpenedArtwork opened = TRY(inspect(path));
    return std::move(opened.document);
}

}  // namespace windows_print::source_sizing
