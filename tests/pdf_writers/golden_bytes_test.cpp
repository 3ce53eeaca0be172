// Each writer of PDF files, fed a small fixed input, must keep writing the very same bytes:
// objects, offsets, cross-reference table and trailer alike.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calibration/ruler.hpp"
#include "platform/crypto_sha256.hpp"
#include "platform/cups_pdf_stream.hpp"
#include "platform/poppler_document.hpp"
#include "platform/worker_pool.hpp"
#include "windows_print/preview_pdf.hpp"
#include "windows_source_sizing/image_pdf.hpp"

namespace {

using windows_print::Raster;

// 3 × 2 pixels, B G R A, each pixel of its own colour.
Raster small_raster() {
    Raster raster;
    raster.width = 3;
    raster.height = 2;
    // 3 × 2 × 4 = 24 values. The alpha values, 10 to 60, are all different and none is opaque.
    raster.pixels = {1,  2,  3,  10, 4,  5,  6,  20, 7,  8,  9,  30,
                     11, 12, 13, 40, 14, 15, 16, 50, 17, 18, 19, 60};
    return raster;
}

// Copies by range, so NUL bytes inside a PDF are kept.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string preview_pdf() {
    windows_print::PreviewPdfWriter writer({210, 297, 5, 5, 205, 292, 600, 600});
    for (int page = 0; page < 2; ++page) {
        const Status added = writer.add_page(small_raster());
        EXPECT_TRUE(added) << added.error();
    }
    // finish is called on an rvalue, so the writer is used up here and no page can follow.
    return text_of(std::move(writer).finish());
}

std::string ruler_pdf(double width_mm, double height_mm, std::string_view unit) {
    auto ruler = calibration::ruler_pdf(width_mm, height_mm, unit);
    EXPECT_TRUE(ruler) << ruler.error();
    // A failure is recorded above and then turned into an empty string, which ends the test at its
    // check for emptiness instead of reading a missing value.
    return ruler ? ruler->bytes : "";
}

std::string sized_pdf() {
    auto pdf = windows_print::source_sizing::image_pdf(small_raster(), 100, 50);
    EXPECT_TRUE(pdf) << pdf.error();
    return pdf ? text_of(*pdf) : "";
}

// Two pages of a 16 × 12 picture, rows of paper around rows of colour, as the printer receives
// them; one strip, so the number of threads does not matter.
std::string printed_pdf() {
    constexpr std::uint32_t width = 16;
    constexpr std::uint32_t height = 12;
    // Every byte starts at 255, which gives opaque white paper; the loops below never touch alpha.
    std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 255);
    // Colours rows 4 to 7 and leaves four rows of paper on either side. The band lies
    // symmetrically, but green runs 80, 100, 120, 140 from row to row, so turning the picture over
    // still changes it.
    for (std::uint32_t y = 4; y < 8; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Four bytes per pixel, row after row: x = 1, y = 4 gives (4 × 16 + 1) × 4 = 260.
            std::uint8_t* pixel = bgra.data() + (std::size_t{y} * width + x) * 4;
            pixel[0] = static_cast<std::uint8_t>(x * 16);
            pixel[1] = static_cast<std::uint8_t>(y * 20);
            pixel[2] = 40;
        }
    }
    // Declared before the stream that writes into it, and so destroyed after it.
    std::string received;
    platform::WorkerPool workers(1);
    platform::PdfStream pdf(
        [&](std::string_view bytes) {
            received += bytes;
            return true;
        },
        workers);
    EXPECT_TRUE(pdf.start());
    // One page for each row order. The picture is handed over first, because the page refers to
    // what that call returned.
    for (const bool bottom_up : {false, true}) {
        const auto image = pdf.image({bgra, width, height, bottom_up}, bottom_up);
        EXPECT_TRUE(image);
        if (!image)
            return "";
        const platform::PdfMatrix drawing{1, 0, 0, 1, 10, 20};
        EXPECT_TRUE(pdf.page(200, 100, drawing, {0, 0, 180, 80}, {{{*image, {5, 5, 160, 120}}}}));
    }
    EXPECT_TRUE(pdf.finish());
    return received;
}

// The writer is stored as a function and runs only inside the loop, so failures within it carry
// the row's name.
struct Row {
    const char* writer;
    std::function<std::string()> write;
    const char* sha256;
};

// A hash shows that some byte changed but not which one. The inputs belong to the fixed result as
// well: changing small_raster alters both the preview and the sized image.
TEST(PdfWriters, WriteTheSameBytesAsEver) {
    const Row rows[] = {
        {"preview, two pages", preview_pdf,
         "19b7371434d9c6e13b79121346b4dd045d5a8e9965154531428d98498abbbfd6"},
        {"metric ruler on A4", [] { return ruler_pdf(210, 297, "cm"); },
         "074dab035ff4cfa47471055e0c8ac84853c3df649e997d8483bdfb2497a43d62"},
        {"inch ruler on Letter", [] { return ruler_pdf(215.9, 279.4, "in"); },
         "4a9ef87c976f5a9c8ec0c2e69e1819d13705a138b6374226837c542661d255a6"},
        {"sized image", sized_pdf,
         "7961c2c820a43cd614d09fc79be426ff66b43d4bcd07d9b691471eb6d57161be"},
        {"printed stream, two pages", printed_pdf,
         "4464bf2c26f6a5bfd75aa9e0a1597821fc5b53782b79c58699f07cf7c7ffac45"},
        {"renderer warm-up page", platform::warm_up_document,
         "57a335422940d2777b3fb9f8e1944c2eeca683905a84cf1314bddfac69f6fbf2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.writer);
        const std::string bytes = row.write();
        // Stops the whole test, so the rows after a failed writer are not run.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(platform::sha256_hex(bytes), row.sha256);
    }
}

}  // namespace
