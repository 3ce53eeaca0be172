/*
 * Tests the PDF page that is built around a raster: its bytes, its objects after reading them
 * back, and what common PDF tools say about it. A small raster goes through image_pdf with a sheet
 * size in millimetres, the result is written to a temporary folder, and checked_pdf opens it again
 * for the object checks. The expected pixels are the raster's colours in R G B order, so a lost,
 * swapped or additional byte shows.
 */
#include "windows_source_sizing/image_pdf.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.hpp"
#include "support_pdf.hpp"
#include "windows_print/color_transform.hpp"
#include "windows_source_sizing/checked_pdf.hpp"

namespace windows_print::source_sizing {
namespace {

using platform::PdfObject;
using platform::PdfType;

// 3 × 2 pixels, B G R A, each pixel of its own colour; alpha must not reach the file.
Raster small_raster() {
    Raster raster;
    raster.width = 3;
    raster.height = 2;
    raster.pixels = {1,  2,  3,  10, 4,  5,  6,  20, 7,  8,  9,  30,
                     11, 12, 13, 40, 14, 15, 16, 50, 17, 18, 19, 60};
    return raster;
}

// The first pixel 1 2 3 10 becomes 3 2 1: B and R change places and the alpha 10 is dropped. Six
// pixels give 18 bytes.
const std::string small_rgb{3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11, 16, 15, 14, 19, 18, 17};

// The stream as it is stored, with no filter undone; this shows whether data was written
// uncompressed.
std::string raw(const PdfObject& stream) {
    std::string data;
    (void)stream.append_raw_data(data, 1 << 24).value();
    return data;
}

// The stream after its filters are undone, for comparing pixels without depending on how they were
// compressed.
std::string decoded(const PdfObject& stream) {
    std::string data;
    (void)stream.append_decoded_data(data, 1 << 24).value();
    return data;
}

TEST(ImagePdf, WritesExactlyTheSixObjectsOfAPixelPage) {
    testing_support::TempFolder folder;
    const auto bytes = image_pdf(small_raster(), 100, 50);
    ASSERT_TRUE(bytes) << bytes.error();
    const std::string text = sizing_test::text_of(*bytes);
    EXPECT_EQ(text.rfind("%PDF-1.7\n", 0), 0u);
    for (int number = 1; number <= 6; ++number) {
        // The newline in front keeps a longer number that ends in the same digit from matching.
        EXPECT_NE(text.find("\n" + std::to_string(number) + " 0 obj\n"), std::string::npos)
            << number;
    }
    EXPECT_EQ(text.find("7 0 obj"), std::string::npos);
    EXPECT_NE(text.find("1 0 obj\n<< /Type /Pages /Kids [5 0 R] /Count 1 >>"), std::string::npos);
    EXPECT_NE(text.find("6 0 obj\n<< /Type /Catalog /Pages 1 0 R >>"), std::string::npos);
    // Size is the highest object number plus one, since object 0 counts as well.
    EXPECT_NE(text.find("trailer\n<< /Size 7 /Root 6 0 R >>"), std::string::npos);

    sizing_test::write(folder / "pixels.pdf", *bytes);
    // Read back from disk, so the checks below follow the references as a reader would and not
    // just the text.
    auto pdf = checked_pdf(folder / "pixels.pdf");
    ASSERT_TRUE(pdf) << pdf.error();
    const PdfObject page = pdf->pages.at(0);
    EXPECT_EQ(page.id().number, 5);
    EXPECT_EQ(page.get("Parent")->id().number, 1);
    const PdfObject box = *page.get("MediaBox");
    EXPECT_EQ(box.item(0).integer(), 0);
    // Millimetres become points by 72 / 25.4: 100 mm gives 283.4645669 and 50 mm gives
    // 141.7322835.
    EXPECT_NEAR(box.item(2).real(), 283.4645669, 1e-4);
    EXPECT_NEAR(box.item(3).real(), 141.7322835, 1e-4);

    const PdfObject content = *page.get("Contents");
    EXPECT_EQ(content.id().number, 4);
    EXPECT_FALSE(content.has("Filter"));
    // An image fills a unit square, so the matrix stretches it to the full page, whatever the
    // proportions of the raster: here 3 by 2 pixels on a 2 to 1 sheet.
    EXPECT_EQ(raw(content), "q 283.4645669291 0 0 141.7322834646 0 0 cm /OriginalPixels Do Q");

    const PdfObject image = *page.get("Resources")->get("XObject")->get("OriginalPixels");
    EXPECT_EQ(image.id().number, 3);
    EXPECT_EQ(image.get("Type")->name(), "XObject");
    EXPECT_EQ(image.get("Subtype")->name(), "Image");
    EXPECT_EQ(image.get("Width")->integer(), 3);
    EXPECT_EQ(image.get("Height")->integer(), 2);
    EXPECT_EQ(image.get("BitsPerComponent")->integer(), 8);
    EXPECT_EQ(image.get("Filter")->name(), "FlateDecode");
    // Equality also shows that no alpha and no padding at the end of a row got in.
    EXPECT_EQ(decoded(image), small_rgb);

    const PdfObject colour_space = *image.get("ColorSpace");
    ASSERT_EQ(colour_space.size(), 2u);
    EXPECT_EQ(colour_space.item(0).name(), "ICCBased");
    const PdfObject profile = colour_space.item(1);
    EXPECT_EQ(profile.id().number, 2);
    EXPECT_EQ(profile.get("N")->integer(), 3);
    EXPECT_EQ(profile.get("Alternate")->name(), "DeviceRGB");
    EXPECT_FALSE(profile.has("Filter"));
    const auto srgb = srgb_profile();
    ASSERT_TRUE(srgb) << srgb.error();
    // The profile is embedded byte for byte, which can be compared directly because it has no
    // filter.
    EXPECT_EQ(raw(profile), testing_support::read_file(*srgb));
}

TEST(ImagePdf, PassesTheToolsChecksAtTheSheetSize) {
    testing_support::TempFolder folder;
    const auto bytes = image_pdf(small_raster(), 210, 297);
    ASSERT_TRUE(bytes) << bytes.error();
    const auto path = folder / "a4.pdf";
    sizing_test::write(path, *bytes);
    const auto check = sizing_test::run("qpdf --check '" + path.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos);
    // 210 mm is 595.276 points and 297 mm is 841.89, as the tool rounds them.
    EXPECT_EQ(sizing_test::pdfinfo_page_size(path), "595.276 x 841.89 pts");
    const auto images = sizing_test::run("pdfimages -list '" + path.string() + "'");
    // The tool names the colour space of the image; icc means that it found the embedded profile
    // and not plain device RGB.
    EXPECT_NE(images.output.find("icc"), std::string::npos) << images.output;
}

TEST(ImagePdf, LeavesOutBytesThatDoNotFillAPixel) {
    Raster raster = small_raster();
    // Now 26 bytes: six whole pixels and two bytes over. The rest is dropped without an error, and
    // the image data stays the same 18 bytes.
    raster.pixels.push_back(99);
    raster.pixels.push_back(98);
    testing_support::TempFolder folder;
    const auto bytes = image_pdf(raster, 10, 10);
    ASSERT_TRUE(bytes) << bytes.error();
    sizing_test::write(folder / "pixels.pdf", *bytes);
    auto pdf = checked_pdf(folder / "pixels.pdf");
    ASSERT_TRUE(pdf) << pdf.error();
    const PdfObject image =
        *pdf->pages.at(0).get("Resources")->get("XObject")->get("OriginalPixels");
    EXPECT_EQ(decoded(image), small_rgb);
}

}  // namespace
}  // namespace windows_print::source_sizing
