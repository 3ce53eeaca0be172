#pragma once
// Small PDFs written by hand for the sizing tests, and the command-line PDF tools that check ours.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sizing_test {

// Objects numbered from 1 in the order added; file() writes them with a correct cross-reference
// table.
class PdfBuilder {
  public:
    int add(std::string body);
    // Reserves a number whose body is set later.
    int reserve();
    void set(int number, std::string body);
    std::string file(int root, const std::string& trailer_entries = "") const;
    // The file as if `padding` NUL bytes (white space to PDF) followed its header line: the bytes
    // before the padding and those after it, with offsets that count the padding.
    std::pair<std::string, std::string> padded_file(int root, std::size_t padding) const;

  private:
    std::pair<std::string, std::string> written(int root, const std::string& trailer_entries,
                                                std::size_t padding) const;

    std::vector<std::string> objects_;
};

std::string stream(const std::string& entries, const std::string& data);
std::string deflated(const std::string& data);
// `count` zero bytes deflated, without holding them in memory.
std::string deflated_zeros(std::size_t count);

// Catalog 1, page tree 2, page 3 and content stream 4 ("0 0 m 10 10 l S"); the page has the given
// entries besides /Type and /Parent (refer to the content as 4 0 R), the tree its /Kids and /Count.
std::string page_pdf(const std::string& page_entries, const std::string& tree_entries = "");

// A document of `pages` pages of 612 × 792 points.
std::string pages_pdf(int pages);

// An 8-bit RGB PNG of a colour gradient, with a pHYs chunk when `pixels_per_metre` is not 0.
std::string png_file(std::uint32_t width, std::uint32_t height, std::uint32_t pixels_per_metre);

void write(const std::filesystem::path& path, const std::string& bytes);
void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string text_of(const std::vector<std::uint8_t>& bytes);

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a fixed command line of the test itself (its paths are the test's temporary folders).
CommandResult run(const std::string& command);

// The "Page size" of pdfinfo for the first page, e.g. "283.465 x 366.843 pts".
std::string pdfinfo_page_size(const std::filesystem::path& path);

}  // namespace sizing_test
