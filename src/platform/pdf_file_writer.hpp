#pragma once
// A PDF file written front to back onto a sink: object numbers, the offset where each object
// starts, and at the end the cross-reference table, the trailer and startxref. What goes between
// "n 0 obj" and "endobj" is the caller's.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Takes the next bytes of the file; false when they could not be delivered.
using PdfFileSink = std::function<bool(std::string_view bytes)>;

// Where the trailer's dictionary starts: both are valid, and each file keeps the form it has.
enum class PdfTrailerLayout { next_line, same_line };

class PdfFileWriter {
  public:
    explicit PdfFileWriter(PdfFileSink sink);

    // Counts the bytes toward the offsets; false once the sink has refused any.
    bool write(std::string_view bytes);
    // The number of an object written later, 1 for the first.
    int reserve_object();
    // "n 0 obj" where the file stands, which becomes the object's offset; false for a number not
    // reserved, and once the file is past the ten digits the table has for an offset.
    bool begin_object(int number);
    bool end_object();
    bool write_object(int number, std::string_view body);
    // The cross-reference table and trailer; false when a reserved object was never written.
    bool finish(int root, PdfTrailerLayout layout);

    bool failed() const { return failed_; }

  private:
    PdfFileSink sink_;
    bool failed_ = false;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> offsets_;  // of object n at n - 1, 0 until it is written
};

// A whole file of `header` and objects 1, 2, … in order.
std::string pdf_file(std::string_view header, std::span<const std::string> objects, int root,
                     PdfTrailerLayout layout);

}  // namespace platform
