/*
 * Encodes rasters as PNG and checks the bytes from two sides. A hand-made pixel has its chunks
 * picked apart with chunk and be32, while a 90 percent sheet preview of a Letter page on A4 goes
 * through a file and the decoder and must return the pixels that went in.
 */
#include "windows_print/png_output.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "native/records/validate_thumbnail_png.hpp"
#include "support_imaging_fixtures.hpp"
#include "windows_print/raster.hpp"

namespace {

std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return std::uint32_t{d.at(at)} << 24 | std::uint32_t{d.at(at + 1)} << 16 |
           std::uint32_t{d.at(at + 2)} << 8 | d.at(at + 3);
}

// The data of the first chunk of the given type.
std::vector<std::uint8_t> chunk(const std::vector<std::uint8_t>& png, const std::string& type) {
    // Starts after the 8-byte signature. A chunk is length, type, data and CRC, so the step is 12
    // plus the data length: a 13-byte IHDR at 8 puts the next chunk at 33.
    for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32(png, at)) {
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type) {
            return std::vector<std::uint8_t>(png.begin() + at + 8,
                                             png.begin() + at + 8 + be32(png, at));
        }
    }
    return {};
}

TEST(EncodePng, WritesAOnePixelRgbImageAt96Dpi) {
    auto png = windows_print::encode_png(windows_print::Raster{{10, 20, 30, 255}, 1, 1});
    ASSERT_TRUE(png) << png.error();
    EXPECT_TRUE(native::validate_thumbnail_png(*png));
    const auto header = chunk(*png, "IHDR");
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(be32(header, 0), 1u);
    EXPECT_EQ(be32(header, 4), 1u);
    EXPECT_EQ(header[8], 8);  // bit depth
    EXPECT_EQ(header[9], 2);  // RGB, alpha ignored
    const auto phys = chunk(*png, "pHYs");
    ASSERT_EQ(phys.size(), 9u);
    // 96 / 0.0254 = 3779.53, rounded up; the unit byte 1 below means metre.
    EXPECT_EQ(be32(phys, 0), 3780u);  // 96 DPI in pixels per metre
    EXPECT_EQ(be32(phys, 4), 3780u);
    EXPECT_EQ(phys[8], 1);
}

TEST(EncodePng, SheetPreviewPassesTheThumbnailCheckAndDecodesBack) {
    imaging_fixtures::TempFolder temp;
    const auto pdf = temp / "letter.pdf";
    imaging_fixtures::cairo_pdf(pdf, 1, 612, 792);
    native::HelperRequest request;
    request.file_path = pdf.string();
    request.scale_percent = 90;
    const windows_print::Paper a4{210, 297, 5, 5, 205, 292, 600, 600};
    auto opened = windows_print::artwork(request, a4);
    ASSERT_TRUE(opened) << opened.error();
    auto sheet = windows_print::paper_raster(opened->artwork, 0, opened->document, a4, request);
    ASSERT_TRUE(sheet) << sheet.error();
    auto png = windows_print::encode_png(*sheet);
    ASSERT_TRUE(png) << png.error();
    EXPECT_TRUE(native::validate_thumbnail_png(*png));

    const auto file = temp / "preview.png";
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // decoder opens it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(platform::png_decode(
        file,
        [](std::uint32_t w, std::uint32_t h) -> Status {
            // A4 with a long edge of 1200: 1200 * 210 / 297 = 848.48, cut to 848.
            EXPECT_EQ(w, 848u);
            EXPECT_EQ(h, 1200u);
            return {};
        },
        [&](const std::uint8_t* row) { decoded.insert(decoded.end(), row, row + 848 * 4); }));
    // The PNG stores no alpha, so equality also needs the sheet's alpha bytes to match those the
    // decoder supplies.
    EXPECT_EQ(decoded, std::vector<std::uint8_t>(sheet->pixels.begin(), sheet->pixels.end()));
}

}  // namespace
