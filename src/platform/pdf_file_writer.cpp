/*
 * Streams a PDF to a sink while counting bytes, so that the closing table can point back at each
 * object. Numbers are reserved first and may be written in another order; begin_object notes the
 * offset, and finish must come last because it needs them all. The first failed write stops later
 * ones from reaching the sink.
 */
#include "platform/pdf_file_writer.hpp"

#include <utility>

#include "platform/number_text.hpp"

namespace platform {
namespace {

// The cross-reference table has ten digits for an offset.
constexpr std::uint64_t largest_offset = 9'999'999'999;

}  // namespace

PdfFileWriter::PdfFileWriter(PdfFileSink sink) : sink_(std::move(sink)) {}

bool PdfFileWriter::write(std::string_view bytes) {
    if (failed_)
        return false;
    written_ += bytes.size();
    failed_ = !sink_(bytes);
    return !failed_;
}

int PdfFileWriter::reserve_object() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

bool PdfFileWriter::begin_object(int number) {
    // A bad number also sets failed_, so the writes after it are refused too.
    if (number < 1 || static_cast<std::size_t>(number) > offsets_.size() ||
        written_ > largest_offset) {
        failed_ = true;
        return false;
    }
    // Taken before the "n 0 obj" line is counted: after the nine bytes of "%PDF-1.4\n", object 1
    // gets offset 9.
    offsets_[static_cast<std::size_t>(number) - 1] = written_;
    return write(std::to_string(number) + " 0 obj\n");
}

bool PdfFileWriter::end_object() {
    return write("\nendobj\n");
}

bool PdfFileWriter::write_object(int number, std::string_view body) {
    return begin_object(number) && write(body) && end_object();
}

bool PdfFileWriter::finish(int root, PdfTrailerLayout layout) {
    const std::uint64_t xref = written_;
    if (xref > largest_offset)
        return false;
    // One more than the objects, for the free entry 0 that heads the table: three objects give "0
    // 4" and /Size 4.
    const std::string size = std::to_string(offsets_.size() + 1);
    std::string table = "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (std::uint64_t offset : offsets_) {
        // Since 0 means unwritten, some bytes must precede the first object.
        if (offset == 0)
            return false;
        // Each entry must be exactly 20 bytes, the space before the line feed included, because
        // readers find entries by position.
        table += format_padded(offset, 10) + " 00000 n \n";
    }
    table += layout == PdfTrailerLayout::next_line ? "trailer\n" : "trailer ";
    table += "<< /Size " + size + " /Root " + std::to_string(root) + " 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    return write(table);
}

std::string pdf_file(std::string_view header, std::span<const std::string> objects, int root,
                     PdfTrailerLayout layout) {
    // A string takes every byte, and every object is written: nothing here can fail.
    std::string file;
    PdfFileWriter writer([&file](std::string_view bytes) {
        file += bytes;
        return true;
    });
    writer.write(header);
    for (const std::string& body : objects)
        writer.write_object(writer.reserve_object(), body);
    writer.finish(root, layout);
    return file;
}

}  // namespace platform
