/*
 * Writes a PDF with one full-sheet picture per page. pdf_preview rasterises the pages one at a
 * time and add_page stores each as three object bodies in objects_, where a body's index plus one
 * is its object number. finish then fills in the page tree and writes the bodies in that order, so
 * the references made earlier hold.
 */
#include "windows_print/preview_pdf.hpp"

#include <cstring>
#include "platform/number_text.hpp"
#include "platform/pdf_file_writer.hpp"

#include "windows_print/deflated_rgb.hpp"

namespace windows_print {
namespace {

constexpr std::string_view header = "%PDF-1.7\n%CORVANTA Windows preview\n";

std::string points(double mm) {
    // A point is 1/72 inch, so 210 mm becomes 595.275591.
    return platform::format_fixed(mm * 72 / 25.4, 6);
}

std::string reference(std::size_t object) {
    return std::to_string(object) + " 0 R";
}

std::string stream_object(std::string dictionary_start, const std::string& data) {
    // The dictionary text must end where the length number belongs. The line break before
    // endstream is not counted in that length.
    return dictionary_start + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace

PreviewPdfWriter::PreviewPdfWriter(const Paper& paper)
    : sheet_width_(points(paper.width_mm)), sheet_height_(points(paper.height_mm)) {
    objects_.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects_.emplace_back();  // the page tree, once every page is known
    body_bytes_ = objects_.front().size();
}

Status PreviewPdfWriter::add_page(const Raster& picture) {
    const std::string data = TRY(deflated_rgb(picture));
    // The page, its picture and its content stream take three numbers in a row: 3, 4 and 5 for the
    // first page, 6, 7 and 8 for the second. The pushes below must keep this order.
    const std::size_t page = objects_.size() + 1;
    objects_.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + sheet_width_ + " " +
                       sheet_height_ + "] /Resources << /XObject << /Im0 " +
                       std::to_string(page + 1) + " 0 R >> >> /Contents " +
                       std::to_string(page + 2) + " 0 R >>");
    objects_.push_back(stream_object("<< /Type /XObject /Subtype /Image /Width " +
                                         std::to_string(picture.width) + " /Height " +
                                         std::to_string(picture.height) +
                                         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                                         "/FlateDecode /Length ",
                                     data));
    objects_.push_back(stream_object(
        "<< /Length ", "q " + sheet_width_ + " 0 0 " + sheet_height_ + " 0 0 cm /Im0 Do Q"));
    page_objects_.push_back(page);
    // Only the three bodies just added are counted, which keeps a running total without going over
    // earlier pages again.
    for (std::size_t i = objects_.size() - 3; i < objects_.size(); ++i)
        body_bytes_ += objects_[i].size();
    if (body_bytes_ > max_preview_pdf_bytes)
        return fail("The preview PDF exceeded its size limit.");
    return {};
}

std::vector<std::uint8_t> PreviewPdfWriter::finish() && {
    std::string kids;
    for (std::size_t page : page_objects_) {
        if (!kids.empty())
            kids += ' ';
        kids += reference(page);
    }
    // Fills the slot the constructor left empty, which has to happen before the bodies are
    // written.
    objects_[1] = "<< /Type /Pages /Count " + std::to_string(page_objects_.size()) + " /Kids [" +
                  kids + "] >>";

    std::vector<std::uint8_t> file;
    platform::PdfFileWriter writer([&file](std::string_view text) {
        const std::size_t at = file.size();
        file.resize(at + text.size());
        std::memcpy(file.data() + at, text.data(), text.size());
        return true;
    });
    // The file is in memory and far below the offsets' ten digits: no step here can fail.
    writer.write(header);
    for (std::string& body : objects_) {
        writer.write_object(writer.reserve_object(), body);
        std::string().swap(body);  // each body is dropped once it is in the file
    }
    // Object 1 is the catalog, the root of the document.
    writer.finish(1, platform::PdfTrailerLayout::same_line);
    return file;
}

Result<std::vector<std::uint8_t>> pdf_preview(const Artwork& artwork,
                                              const native::DocumentInfo& document,
                                              const Paper& paper,
                                              const native::HelperRequest& request) {
    PreviewPdfWriter writer(paper);
    // The raster goes out of scope after each round, so only the compressed pages add up in
    // memory.
    for (std::size_t i = 0; i < document.page_count; ++i) {
        const Raster picture = TRY(paper_raster(artwork, i, document, paper, request));
        TRY(writer.add_page(picture));
    }
    return std::move(writer).finish();
}

}  // namespace windows_print
