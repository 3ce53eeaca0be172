/*
 * Builds preview PDFs and checks them at byte level and with outside tools. ParsedPdf reaches
 * objects through the cross-reference table, so a wrong offset fails even where the text itself is
 * right; inflate then unpacks the page picture for pixel checks. The fixture makes a Letter PDF,
 * opens it as artwork on A4 and returns the preview bytes, which save writes out for qpdf and
 * pdftoppm. The last test drives PreviewPdfWriter directly with a tiny raster.
 */
#include "windows_print/preview_pdf.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <regex>

#include "support_imaging_fixtures.hpp"

namespace {

using imaging_fixtures::TempFolder;
using windows_print::Paper;

// Sizes are in millimetres; the printable area runs from 5, 5 to 205, 292, which places the
// outline the pixel checks look for.
const Paper a4{210, 297, 5, 5, 205, 292, 600, 600};

struct Stream {
    std::string dictionary;
    std::string data;
};

// The stream of object `number`, found through its offset in the cross-reference table.
class ParsedPdf {
  public:
    // One char per byte, zeros included, so file offsets index the string directly.
    explicit ParsedPdf(std::vector<std::uint8_t> bytes) : text_(bytes.begin(), bytes.end()) {}

    const std::string& text() const { return text_; }

    std::vector<std::size_t> xref_offsets() const {
        const std::size_t start = std::stoul(text_.substr(text_.rfind("startxref\n") + 10));
        std::vector<std::size_t> offsets;
        // From the table's start this passes the "xref" line and the "0 6" line, then one entry.
        // Entries are exactly 20 bytes: a 10-digit offset and the 10 characters checked in the
        // loop.
        std::size_t at = text_.find('\n', text_.find('\n', start) + 1) + 1 + 20;  // skip entry 0
        while (text_.compare(at, 7, "trailer") != 0) {
            offsets.push_back(std::stoul(text_.substr(at, 10)));
            EXPECT_EQ(text_.substr(at + 10, 10), " 00000 n \n");
            at += 20;
        }
        return offsets;
    }

    std::string object(std::size_t number) const {
        // Objects count from 1 and entry 0 was skipped, so object 1 is at index 0.
        const std::size_t at = xref_offsets().at(number - 1);
        const std::string opening = std::to_string(number) + " 0 obj\n";
        EXPECT_EQ(text_.substr(at, opening.size()), opening);
        const std::size_t body = at + opening.size();
        return text_.substr(body, text_.find("\nendobj\n", body) - body);
    }

    Stream stream(std::size_t number) const {
        const std::string body = object(number);
        const std::size_t data = body.find(">>\nstream\n");
        // The opening marker is 10 characters, of which the first two close the dictionary and
        // stay with it. The second 10 removes the trailing "\nendstream".
        return {body.substr(0, data + 2), body.substr(data + 10, body.size() - data - 10 - 10)};
    }

  private:
    std::string text_;
};

std::vector<std::uint8_t> inflate(const std::string& data, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    // Holds the capacity going in and the unpacked size coming out: longer data makes uncompress
    // fail, shorter data fails the length check.
    uLongf length = size;
    EXPECT_EQ(
        uncompress(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size()),
        Z_OK);
    EXPECT_EQ(length, size);
    return out;
}

class PreviewPdfTest : public ::testing::Test {
  protected:
    std::vector<std::uint8_t> preview(int pages, bool requires_clipping = false) {
        const auto path = temp / ("letter-" + std::to_string(pages) + ".pdf");
        imaging_fixtures::cairo_pdf(path, pages, 612, 792);
        native::HelperRequest request;
        request.file_path = path.string();
        request.scale_percent = 90;
        auto opened = windows_print::artwork(request, a4);
        EXPECT_TRUE(opened) << opened.error();
        // Set after opening, so the argument decides the outline colour whatever artwork found for
        // this page.
        opened->document.requires_clipping = requires_clipping;
        auto pdf = windows_print::pdf_preview(opened->artwork, opened->document, a4, request);
        EXPECT_TRUE(pdf) << pdf.error();
        return std::move(pdf).take();
    }
    std::filesystem::path save(const std::vector<std::uint8_t>& bytes) {
        const auto path = temp / "preview.pdf";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    TempFolder temp;
};

TEST_F(PreviewPdfTest, LaysOutAOnePageA4PreviewByteForByte) {
    const ParsedPdf pdf(preview(1));
    const std::string& text = pdf.text();
    EXPECT_EQ(text.substr(0, 35), "%PDF-1.7\n%CORVANTA Windows preview\n");
    EXPECT_EQ(text.substr(35, 8), "1 0 obj\n");
    EXPECT_EQ(pdf.object(1), "<< /Type /Catalog /Pages 2 0 R >>");
    EXPECT_EQ(pdf.object(2), "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    // Millimetres become points by 72 / 25.4: 210 gives 595.275591 and 297 gives 841.889764.
    EXPECT_EQ(pdf.object(3),
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.275591 841.889764] /Resources << "
              "/XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");

    const Stream picture = pdf.stream(4);
    EXPECT_EQ(picture.dictionary,
              "<< /Type /XObject /Subtype /Image /Width 848 /Height 1200 /ColorSpace /DeviceRGB "
              "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
                  std::to_string(picture.data.size()) + " >>");
    // 0x78 0x9C is the zlib header for the default compression level, so another level can fail
    // here.
    EXPECT_EQ(static_cast<unsigned char>(picture.data[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>(picture.data[1]), 0x9C);
    const std::vector<std::uint8_t> rgb = inflate(picture.data, 848 * 1200 * 3);
    // The 5 mm margin falls at 5 * 848 / 210 = 20.19, so pixel 20 in both directions; three bytes
    // per pixel, with no row prefix.
    const std::size_t outline = (20 * 848 + 20) * 3;  // printable corner, grey
    EXPECT_EQ(std::vector<int>(rgb.begin() + outline, rgb.begin() + outline + 3),
              (std::vector<int>{170, 170, 170}));

    const Stream content = pdf.stream(5);
    EXPECT_EQ(content.dictionary, "<< /Length 44 >>");
    // An image fills the unit square, so the matrix stretches it to the full MediaBox. The text is
    // 44 bytes long, matching Length.
    EXPECT_EQ(content.data, "q 595.275591 0 0 841.889764 0 0 cm /Im0 Do Q");

    EXPECT_EQ(pdf.xref_offsets().size(), 5u);
    // Six entries for five objects, since the free entry 0 counts too, as it does in the trailer's
    // Size.
    EXPECT_NE(text.find("xref\n0 6\n0000000000 65535 f \n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("trailer << /Size 6 /Root 1 0 R >>\nstartxref\n" +
                               std::to_string(text.find("xref\n0 6")) + "\n%%EOF\n"));
}

TEST_F(PreviewPdfTest, ListsEveryPageOfAMultiPageArtwork) {
    const ParsedPdf pdf(preview(3));
    // A page takes three consecutive numbers, for itself, its picture and its content, after the
    // two shared objects: 2 + 3 * 3 = 11.
    EXPECT_EQ(pdf.object(2), "<< /Type /Pages /Count 3 /Kids [3 0 R 6 0 R 9 0 R] >>");
    EXPECT_EQ(pdf.xref_offsets().size(), 11u);
    for (std::size_t page : {3, 6, 9}) {
        EXPECT_TRUE(pdf.object(page).starts_with("<< /Type /Page /Parent 2 0 R"));
        EXPECT_NE(pdf.object(page).find("/Im0 " + std::to_string(page + 1) + " 0 R"),
                  std::string::npos);
    }
}

TEST_F(PreviewPdfTest, DrawsTheOutlineRedWhenThePageNeedsClipping) {
    const ParsedPdf pdf(preview(1, true));
    const std::vector<std::uint8_t> rgb = inflate(pdf.stream(4).data, 848 * 1200 * 3);
    // The same corner pixel as in the grey case, so only the colour differs.
    const std::size_t outline = (20 * 848 + 20) * 3;
    EXPECT_EQ(std::vector<int>(rgb.begin() + outline, rgb.begin() + outline + 3),
              (std::vector<int>{210, 60, 40}));
}

TEST_F(PreviewPdfTest, PassesQpdfCheckAndRendersWithPdftoppm) {
    const auto path = save(preview(2));
    std::string output;
    EXPECT_EQ(imaging_fixtures::run("qpdf --check '" + path.string() + "'", &output), 0) << output;
    EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos)
        << output;

    const auto rendered = temp / "page";
    ASSERT_EQ(imaging_fixtures::run("pdftoppm -f 1 -l 1 -scale-to-x 848 -scale-to-y 1200 '" +
                                        path.string() + "' '" + rendered.string() + "'",
                                    &output),
              0)
        << output;
    // pdftoppm adds the page number to the given prefix, hence "page-1.ppm".
    const auto ppm = testing_support::read_bytes(temp / "page-1.ppm");
    const std::string header = "P6\n848 1200\n255\n";
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
    auto pixel = [&](std::size_t x, std::size_t y) {
        // Raw RGB rows follow the header directly, 848 * 3 bytes each.
        const std::size_t at = header.size() + (y * 848 + x) * 3;
        return std::vector<int>(ppm.begin() + at, ppm.begin() + at + 3);
    };
    // pdftoppm resamples the picture onto its own grid: a few levels either way.
    auto expect_near = [](const std::vector<int>& actual, const std::vector<int>& expected) {
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(actual.at(i), expected.at(i), 8);
    };
    expect_near(pixel(20, 20), {170, 170, 170});
    // Halfway across and about 25 mm down, inside the artwork; the next point lies in the margin
    // outside the outline, where the paper stays white.
    expect_near(pixel(424, 100), {255, 0, 0});
    expect_near(pixel(5, 5), {255, 255, 255});
}

TEST_F(PreviewPdfTest, WriterFormatsSheetNumbersWithSixDecimals) {
    windows_print::PreviewPdfWriter writer(Paper{100, 50, 0, 0, 100, 50, 300, 300});
    // A single white pixel: the page size must come from the Paper, not from the raster's
    // dimensions.
    ASSERT_TRUE(writer.add_page(windows_print::Raster{windows_print::PixelBytes(4, 255), 1, 1}));
    const ParsedPdf pdf(std::move(writer).finish());
    EXPECT_NE(pdf.object(3).find("/MediaBox [0 0 283.464567 141.732283]"), std::string::npos);
    EXPECT_EQ(pdf.stream(5).data, "q 283.464567 0 0 141.732283 0 0 cm /Im0 Do Q");
}

}  // namespace
