/*
 * Builds a complete PDF in memory from a raster and a sheet size. The sRGB profile and the
 * compressed pixels are obtained first, either of which can fail, and then wrapped as numbered
 * objects whose texts refer to each other by position.
 */
#include "windows_source_sizing/image_pdf.hpp"

#include <array>
#include <string>
#include <string_view>

#include "platform/file_read.hpp"
#include "platform/pdf_file_writer.hpp"
#include "platform/system_error.hpp"
#include "windows_print/color_transform.hpp"
#include "windows_print/deflated_rgb.hpp"
#include "windows_source_sizing/pdf_numbers.hpp"

namespace windows_print::source_sizing {
namespace {

constexpr std::size_t largest_output_bytes = std::size_t{512} << 20;

Result<std::string> srgb_profile_bytes() {
    const std::filesystem::path path = TRY(srgb_profile());
    platform::FileContent profile = platform::read_whole_file(path);
    if (profile.error_number != 0)
        return fail(platform::system_error_text(profile.error_number));
    return std::move(profile.bytes);
}

// The entries must be empty or end in a space, since /Length is appended directly. The length
// counts the data alone, not the line break before endstream: three bytes of data give /Length 3.
std::string stream(std::string_view entries, const std::string& data) {
    std::string text = "<< ";
    text += entries;
    text += "/Length " + std::to_string(data.size()) + " >>\nstream\n";
    text += data;
    text += "\nendstream";
    return text;
}

}  // namespace

Result<std::vector<std::uint8_t>> image_pdf(const Raster& raster, double width_mm,
                                            double height_mm) {
    const std::string profile = TRY(srgb_profile_bytes());
    const std::string image = TRY(deflated_rgb(raster));
    const double width_pt = points(width_mm);
    const double height_pt = points(height_mm);
    // PDF draws an image into a unit square, so this matrix scales it by the sheet's width and
    // height. It fills the sheet from corner to corner, and the raster's proportions are not kept
    // if they differ from the sheet's.
    const std::string drawing =
        "q " + fixed_10(width_pt) + " 0 0 " + fixed_10(height_pt) + " 0 0 cm /OriginalPixels Do Q";
    const std::string media_box = "[0 0 " + shortest_float(static_cast<float>(width_pt)) + " " +
                                  shortest_float(static_cast<float>(height_pt)) + "]";
    // An object's number is its index plus one, and the references inside the texts are written
    // out by hand. Moving or inserting an entry means renumbering them: the page at index 4 is the
    // "5 0 R" in /Kids.
    const std::array<std::string, 6> objects{
        "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        stream("/N 3 /Alternate /DeviceRGB ", profile),
        stream("/Type /XObject /Subtype /Image /Width " + std::to_string(raster.width) +
                   " /Height " + std::to_string(raster.height) +
                   " /ColorSpace [/ICCBased 2 0 R] /BitsPerComponent 8 /Filter /FlateDecode ",
               image),
        stream("", drawing),
        "<< /Type /Page /Parent 1 0 R /MediaBox " + media_box +
            " /Resources << /XObject << /OriginalPixels 3 0 R >> >> /Contents 4 0 R >>",
        "<< /Type /Catalog /Pages 1 0 R >>",
    };
    // The second header line holds four bytes above 127, the customary sign to other tools that
    // the file is binary.
    const std::string file = platform::pdf_file("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", objects, 6,
                                                platform::PdfTrailerLayout::next_line);
    if (file.size() > largest_output_bytes)
        return fail("The sized PDF exceeds the safe limit.");
    return std::vector<std::uint8_t>(file.begin(), file.end());
}

}  // namespace windows_print::source_sizing
