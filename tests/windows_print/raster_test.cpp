/*
 * Checks the rasters made from PDF pages and images by their size and by the colour of chosen
 * pixels. Test files are written into a temporary folder; most go through artwork, whose result
 * raster renders alone and paper_raster renders on a sheet, while image_stream, reduced_size and
 * orient_image are also called directly. Pixels are four bytes in the order blue, green, red,
 * alpha, and expected colours are written in that order. Sample points mostly lie well inside a
 * coloured area, so rounding or smoothing at its edge does not decide a test.
 */
#include "windows_print/raster.hpp"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>

#include <array>
#include <cstdlib>

#include "platform/jpeg_decoder.hpp"
#include "support_imaging_fixtures.hpp"
#include "windows_print/image_orientation.hpp"
#include "windows_print/image_stream.hpp"

namespace {

using imaging_fixtures::PageEdit;
using imaging_fixtures::TempFolder;
using windows_print::Paper;
using windows_print::Raster;

// Blue comes first, so {0, 0, 255} is red and {255, 0, 0} is blue.
struct Bgr {
    int b, g, r;
};

// Rows follow each other without padding: in a raster 2 wide, pixel (1, 1) starts at byte (1 × 2 +
// 1) × 4 = 12. The x must be below the width, since a larger one lands in the next row; only an
// offset past the end of the pixels throws.
Bgr at(const Raster& raster, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &raster.pixels.at((std::size_t{y} * raster.width + x) * 4);
    return {p[0], p[1], p[2]};
}

// A tolerance of 0 asks for the exact value; larger ones allow for rendering or JPEG loss.
void expect_near(const Bgr& actual, const Bgr& expected, int tolerance) {
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.r, expected.r, tolerance);
}

native::HelperRequest request_for(const std::filesystem::path& file) {
    native::HelperRequest request;
    request.file_path = file.string();
    request.scale_percent = 100;
    return request;
}

// Orientations 5 to 8 swap width and height. For 6, a clockwise quarter turn, the first output row
// is the left column read from the bottom up: e, c, a.
TEST(OrientImage, PlacesEveryPixelForAllEightOrientations) {
    // a b / c d / e f, one byte per pixel standing for its letter.
    Raster input{{}, 2, 3};
    // The letter sits in the blue byte and alpha is opaque, so reading every fourth byte of the
    // result spells its pixels in row order.
    for (char letter : std::string("abcdef")) {
        input.pixels.insert(input.pixels.end(), {static_cast<std::uint8_t>(letter), 0, 0, 255});
    }
    struct Case {
        std::uint16_t orientation;
        std::uint32_t width, height;
        std::string rows;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {1, 2, 3, "abcdef"},
        {2, 2, 3, "badcfe"},
        {3, 2, 3, "fedcba"},
        {4, 2, 3, "efcdab"},
        {5, 3, 2, "acebdf"},
        {6, 3, 2, "ecafdb"},
        {7, 3, 2, "fdbeca"},
        {8, 3, 2, "bdface"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const Raster out = windows_print::orient_image(input, c.orientation);
        ASSERT_EQ(out.width, c.width);
        ASSERT_EQ(out.height, c.height);
        std::string letters;
        for (std::size_t i = 0; i < out.pixels.size(); i += 4)
            letters += static_cast<char>(out.pixels[i]);
        EXPECT_EQ(letters, c.rows);
    }
}

class RasterTest : public ::testing::Test {
  protected:
    // Opens a file the way a print request would. The result holds both the artwork, which the
    // raster functions draw from, and the document, which paper_raster also needs.
    windows_print::OpenedArtwork open(const std::filesystem::path& path,
                                      const std::optional<Paper>& paper = std::nullopt,
                                      double scale = 100) {
        native::HelperRequest request = request_for(path);
        request.scale_percent = scale;
        request.png_dpi = 96;
        auto opened = windows_print::artwork(request, paper);
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one; ADD_FAILURE records the error instead.
        if (!opened)
            ADD_FAILURE() << opened.error();
        return std::move(opened).take();
    }
    // The page is 612 × 792 points, that is 8.5 × 11 inches or 215.9 × 279.4 mm. The plain file is
    // made once per folder and reused by later calls, while the edited copy goes to one fixed
    // path, so a second set of edits would take the place of the first.
    std::filesystem::path letter_pdf(const std::vector<PageEdit>& edits = {}) {
        const auto plain = temp / "letter.pdf";
        if (!std::filesystem::exists(plain))
            imaging_fixtures::cairo_pdf(plain, 1, 612, 792);
        if (edits.empty())
            return plain;
        const auto edited = temp / "edited.pdf";
        imaging_fixtures::edit_pdf(plain, edited, edits);
        return edited;
    }
    // GoogleTest builds a new fixture for each test, so files of the same name in different tests
    // do not meet.
    TempFolder temp;
};

TEST_F(RasterTest, RendersPdfPagesAtTheirSizeAndResolution) {
    auto opened = open(letter_pdf());
    // The size is in millimetres: 8.5 inches at 300 DPI are 2550 pixels and 11 inches are 3300,
    // well under the longest edge of 20000.
    auto page = windows_print::raster(opened.artwork, 0, 215.9, 279.4, 300, 20000);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->width, 2550u);
    EXPECT_EQ(page->height, 3300u);
    expect_near(at(*page, 1275, 100), {0, 0, 255}, 2);      // the red band along the top
    expect_near(at(*page, 2000, 2500), {255, 0, 0}, 2);     // the blue square, lower right
    expect_near(at(*page, 500, 2500), {255, 255, 255}, 0);  // white paper
    EXPECT_EQ(page->pixels[3], 255);

    // 1000 mm at 300 DPI are about 11811 pixels a side, still below the longest edge of 20000, so
    // this is refused by a separate limit and not reduced to fit.
    auto too_large = windows_print::raster(opened.artwork, 0, 1000, 1000, 300, 20000);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error(), "This page exceeds the safe 300 DPI raster limit.");

    // A page over the longest edge is scaled down and succeeds, keeping its proportions.
    auto reduced = windows_print::raster(opened.artwork, 0, 215.9, 279.4, 300, 1200);
    ASSERT_TRUE(reduced) << reduced.error();
    EXPECT_EQ(reduced->width, 927u);  // 2550 × 1200 / 3300, rounded
    EXPECT_EQ(reduced->height, 1200u);
}

TEST_F(RasterTest, RendersARotatedPageUpright) {
    auto opened = open(letter_pdf({{0, "/Rotate", "90"}}));
    // The size passed in is that of the page after its rotation, with the width and height of the
    // plain page exchanged: 11 inches at 100 DPI are 1100 pixels.
    auto page = windows_print::raster(opened.artwork, 0, 279.4, 215.9, 100, 20000);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->width, 1100u);
    EXPECT_EQ(page->height, 850u);
    // Turned clockwise: the top band now runs down the right edge.
    expect_near(at(*page, 1080, 425), {0, 0, 255}, 2);
    expect_near(at(*page, 20, 425), {255, 255, 255}, 0);
}

TEST_F(RasterTest, DecodesImagesReducedToTheLongestEdgeAndUpright) {
    // The factor is 20000 / 30000, so the short edge is 2000 × 2 / 3 = 1333.3, rounded to 1333.
    EXPECT_EQ(windows_print::reduced_size(30000, 2000, 20000).width, 20000u);
    EXPECT_EQ(windows_print::reduced_size(30000, 2000, 20000).height, 1333u);
    EXPECT_EQ(windows_print::reduced_size(800, 600, 1200).width, 800u);  // never enlarged

    // Left two thirds black, right third white: the reduction averages the seam.
    const auto wide = temp / "wide.png";
    // Reduced from 3000 to 2000 columns, the seam moves from column 2000 to about 1333. The
    // samples at 100 and 1900 are far from it and can be compared exactly.
    imaging_fixtures::write_png(
        wide, imaging_fixtures::PngSpec(3000, 200, PNG_COLOR_TYPE_GRAY, [](std::uint32_t) {
            std::vector<std::uint8_t> row(3000, 0);
            std::fill(row.begin() + 2000, row.end(), 255);
            return row;
        }));
    auto reduced = windows_print::image_stream(wide, 2000);
    ASSERT_TRUE(reduced) << reduced.error();
    EXPECT_EQ(reduced->width, 2000u);
    EXPECT_EQ(reduced->height, 133u);
    expect_near(at(*reduced, 100, 60), {0, 0, 0}, 0);
    expect_near(at(*reduced, 1900, 60), {255, 255, 255}, 0);

    // An asymmetric JPEG turned by its EXIF orientation 6 (90° clockwise).
    const auto photo = temp / "photo.jpg";
    // White everywhere except the top left 32 × 16 pixels, where clearing green and blue leaves
    // red. The block touches one corner only, so a wrong turn or a mirroring shows.
    imaging_fixtures::JpegSpec spec(64, 32, 3, [](std::uint32_t y) {
        std::vector<std::uint8_t> row(64 * 3, 255);
        for (std::uint32_t x = 0; x < 32 && y < 16; ++x)
            row[3 * x + 1] = row[3 * x + 2] = 0;
        return row;
    });
    spec.density_dpi = 72;
    imaging_fixtures::write_jpeg(photo, spec);
    // The tag has to be written after the JPEG and before it is opened. With -n the tool takes 6
    // as the raw number and not as a description.
    ASSERT_EQ(imaging_fixtures::run("exiftool -q -overwrite_original -n -Orientation=6 '" +
                                    photo.string() + "'"),
              0);
    auto opened = open(photo);
    // A size of 0 × 0 mm leaves the image at its own pixel count: 64 × 32 becomes 32 × 64 by the
    // turn alone.
    auto upright = windows_print::raster(opened.artwork, 0, 0, 0, 300, 20000);
    ASSERT_TRUE(upright) << upright.error();
    ASSERT_EQ(upright->width, 32u);
    ASSERT_EQ(upright->height, 64u);
    // A clockwise turn takes pixel (x, y) to (31 - y, x), so the red block now fills columns 16 to
    // 31 of rows 0 to 31. The tolerance of 12 covers JPEG loss.
    expect_near(at(*upright, 24, 8), {0, 0, 255}, 12);  // red now top right
    expect_near(at(*upright, 8, 8), {255, 255, 255}, 12);
    expect_near(at(*upright, 24, 56), {255, 255, 255}, 12);
}

// A photograph reduced while it is decoded (here to half its size) gives the raster of reducing
// its whole decoded pixels: the same size, and the same colours within 2 levels on average.
TEST_F(RasterTest, APhotographDecodedReducedMatchesItsWholePixelsReduced) {
    const auto jpeg = temp / "photo.jpg";
    imaging_fixtures::write_jpeg(
        jpeg, imaging_fixtures::JpegSpec(2400, 1600, 3, imaging_fixtures::photo_rows(2400, 1600)));
    // The same pixels as the decoder gives them whole, as a PNG, which is never reduced early.
    std::vector<std::vector<std::uint8_t>> rows;
    // Asking for the full 2400 × 1600 makes the decoder give every pixel. The first callback is
    // told the size, the second gets one row at a time, which is copied because it is needed after
    // the call.
    ASSERT_TRUE(platform::jpeg_decode(
        jpeg, 2400, 1600, [](std::uint32_t, std::uint32_t) -> Status { return {}; },
        [&](const std::uint8_t* bgra) {
            std::vector<std::uint8_t>& row = rows.emplace_back(2400 * 3);
            for (std::size_t x = 0; x < 2400; ++x) {
                // The decoder gives blue first and the PNG wants red first, so the outer two
                // channels change places.
                row[3 * x] = bgra[4 * x + 2], row[3 * x + 1] = bgra[4 * x + 1];
                row[3 * x + 2] = bgra[4 * x];
            }
        }));
    const auto png = temp / "photo.png";
    imaging_fixtures::write_png(
        png, imaging_fixtures::PngSpec(2400, 1600, PNG_COLOR_TYPE_RGB,
                                       [&](std::uint32_t y) { return rows.at(y); }));
    std::uint32_t decoded_width = 0;
    // Shows that the decoder really reduces when half the size is asked for. Without this, the
    // comparison below would also pass if both paths decoded whole.
    ASSERT_TRUE(platform::jpeg_decode(
        jpeg, 1200, 800,
        [&](std::uint32_t width, std::uint32_t) -> Status {
            decoded_width = width;
            return {};
        },
        [](const std::uint8_t*) {}));
    EXPECT_EQ(decoded_width, 1200u);

    auto early = windows_print::image_stream(jpeg, 1200);
    ASSERT_TRUE(early) << early.error();
    auto whole = windows_print::image_stream(png, 1200);
    ASSERT_TRUE(whole) << whole.error();
    ASSERT_EQ(early->width, whole->width);
    ASSERT_EQ(early->height, whole->height);
    EXPECT_EQ(early->width, 1200u);
    // One sum per colour, so that a drift in one channel is not hidden by the other two. Alpha is
    // left out.
    std::array<std::uint64_t, 3> difference{};
    for (std::size_t i = 0; i < early->pixels.size(); i += 4) {
        // The bytes are widened to int before subtracting, so that a negative difference keeps its
        // size for abs.
        for (std::size_t c = 0; c < 3; ++c)
            difference[c] += static_cast<std::uint64_t>(
                std::abs(int{early->pixels[i + c]} - int{whole->pixels[i + c]}));
    }
    // There are 1200 × 800 = 960000 pixels, so the limit of 2.0 allows each channel a total
    // difference of 1920000.
    const double pixels = static_cast<double>(early->width) * early->height;
    for (std::size_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_LE(static_cast<double>(difference[c]) / pixels, 2.0);
    }
}

TEST_F(RasterTest, CompositesTransparentPixelsOverWhite) {
    const auto path = temp / "alpha.png";
    imaging_fixtures::write_png(
        path, imaging_fixtures::PngSpec(3, 1, PNG_COLOR_TYPE_RGB_ALPHA, [](std::uint32_t) {
            // Black at alpha 128 over white leaves 255 × (255 - 128) / 255 = 127 in each channel.
            // The red at alpha 0 must vanish entirely, and the opaque blue must stay as it is.
            return std::vector<std::uint8_t>{0,   0, 0,   128,  // half black
                                             255, 0, 0,   0,    // invisible red
                                             0,   0, 255, 255};
        }));
    auto image = windows_print::image_stream(path, 20000);
    ASSERT_TRUE(image) << image.error();
    expect_near(at(*image, 0, 0), {127, 127, 127}, 0);
    expect_near(at(*image, 1, 0), {255, 255, 255}, 0);
    expect_near(at(*image, 2, 0), {255, 0, 0}, 0);
    // The result is opaque throughout: the source's alpha is used up by the blending and not
    // carried along.
    for (std::size_t i = 3; i < image->pixels.size(); i += 4)
        EXPECT_EQ(image->pixels[i], 255);
}

TEST_F(RasterTest, DecodesPaletteSixteenBitGreyInterlacedAndCmykImages) {
    // Each case writes its own file, and the name's extension goes with the format written. PNG is
    // lossless and must match exactly; the JPEG cases allow 1 or 3 levels.
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> write;
        Bgr expected;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"palette.png",
         [](const auto& path) {
             // Each pixel is the index 1, which selects the second palette entry: red 10, green
             // 200, blue 30.
             imaging_fixtures::PngSpec spec(4, 2, PNG_COLOR_TYPE_PALETTE, [](std::uint32_t) {
                 return std::vector<std::uint8_t>(4, 1);
             });
             spec.palette_rgb = {0, 0, 0, 10, 200, 30};
             imaging_fixtures::write_png(path, spec);
         },
         {30, 200, 10},
         0},
        {"sixteen.png",
         [](const auto& path) {
             // 0x8080 becomes 128 both by keeping the high byte and by dividing by 257, so the
             // expected value does not depend on how 16 bits are brought down to 8.
             imaging_fixtures::PngSpec spec(4, 2, PNG_COLOR_TYPE_RGB, [](std::uint32_t) {
                 std::vector<std::uint8_t> row;
                 for (int i = 0; i < 4; ++i)
                     row.insert(row.end(), {0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00});
                 return row;  // little-endian samples: R 0xFFFF, G 0x8080, B 0
             });
             spec.bit_depth = 16;
             imaging_fixtures::write_png(path, spec);
         },
         {0, 128, 255},
         0},
        {"grey-interlaced.png",
         [](const auto& path) {
             // PNG interlacing works in blocks of 8 × 8, so 9 × 9 leaves partly filled blocks at
             // the right and bottom edges.
             imaging_fixtures::PngSpec spec(9, 9, PNG_COLOR_TYPE_GRAY, [](std::uint32_t) {
                 return std::vector<std::uint8_t>(9, 77);
             });
             spec.interlaced = true;
             imaging_fixtures::write_png(path, spec);
         },
         {77, 77, 77},
         0},
        {"cmyk.jpg",
         [](const auto& path) {
             // Adobe-inverted cyan: C full, M, Y and K none.
             imaging_fixtures::JpegSpec spec(16, 16, 4, [](std::uint32_t) {
                 // Inverted samples mean that 0 is full ink and 255 is none. Cyan ink takes away
                 // red only, hence blue and green at 255 in the result.
                 std::vector<std::uint8_t> row;
                 for (int i = 0; i < 16; ++i)
                     row.insert(row.end(), {0, 255, 255, 255});
                 return row;
             });
             spec.density_dpi = 72;
             imaging_fixtures::write_jpeg(path, spec);
         },
         {255, 255, 0},
         3},
        {"grey.jpg",
         [](const auto& path) {
             // A single grey component has to be repeated in blue, green and red.
             imaging_fixtures::JpegSpec spec(
                 16, 16, 1, [](std::uint32_t) { return std::vector<std::uint8_t>(16, 200); });
             spec.density_dpi = 72;
             imaging_fixtures::write_jpeg(path, spec);
         },
         {200, 200, 200},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = temp / c.name;
        c.write(path);
        auto opened = open(path);
        auto image = windows_print::raster(opened.artwork, 0, 0, 0, 300, 20000);
        ASSERT_TRUE(image) << image.error();
        expect_near(at(*image, 1, 1), c.expected, c.tolerance);
    }
}

// The expected colour is computed here with Little CMS from the same profile file that is
// embedded, so the test needs that file to be installed.
TEST_F(RasterTest, ConvertsEmbeddedPngProfilesToSrgb) {
    const std::string adobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    const std::array<std::uint8_t, 3> sample{40, 180, 90};
    const auto path = temp / "adobe.png";
    imaging_fixtures::PngSpec spec(2, 2, PNG_COLOR_TYPE_RGB, [&](std::uint32_t) {
        return std::vector<std::uint8_t>{sample[0], sample[1], sample[2],
                                         sample[0], sample[1], sample[2]};
    });
    spec.icc_profile = testing_support::read_bytes(adobe);
    imaging_fixtures::write_png(path, spec);

    cmsHPROFILE in = cmsOpenProfileFromFile(adobe.c_str(), "r");
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    // The intent matters because the result is compared with a tolerance of 0: another intent or
    // other flags could differ by a level.
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    std::array<std::uint8_t, 3> expected{};
    cmsDoTransform(t, sample.data(), expected.data(), 1);
    cmsDeleteTransform(t), cmsCloseProfile(in), cmsCloseProfile(out);

    auto image = windows_print::image_stream(path, 20000);
    ASSERT_TRUE(image) << image.error();
    // The transform works in red, green, blue order, so the expected values are turned round for
    // the comparison.
    expect_near(at(*image, 1, 1), {expected[2], expected[1], expected[0]}, 0);
    // Guards the test itself: if the profile hardly changed the sample, an image left unconverted
    // would pass as well.
    EXPECT_GT(std::abs(expected[1] - sample[1]) + std::abs(expected[0] - sample[0]), 4);
}

class SheetPreviewTest : public RasterTest {
  protected:
    // The 90 percent is given when the artwork is opened, and the page is drawn at that size:
    // 215.9 × 0.9 = 194.31 mm. The request passed to paper_raster still says 100.
    Raster preview(const Paper& paper, bool requires_clipping) {
        auto opened = open(letter_pdf(), paper, 90);
        // Set by hand, so the outline colour can be checked both ways with one page that fits the
        // printable area.
        opened.document.requires_clipping = requires_clipping;
        native::HelperRequest request = request_for(letter_pdf());
        auto sheet =
            windows_print::paper_raster(opened.artwork, 0, opened.document, paper, request);
        if (!sheet)
            ADD_FAILURE() << sheet.error();
        return std::move(sheet).take();
    }
};

TEST_F(SheetPreviewTest, PlacesThePageOnAnA4CanvasWithADashedOutline) {
    // An A4 sheet with 5 mm margins. The canvas is 1200 pixels on its long edge, so its width is
    // 210 × 1200 / 297 = 848.5, cut to 848, and the margin of 5 mm lands at pixel 20.
    const Paper a4{210, 297, 5, 5, 205, 292, 600, 600};
    for (const bool clipping : {false, true}) {
        SCOPED_TRACE(clipping);
        const Raster sheet = preview(a4, clipping);
        ASSERT_EQ(sheet.width, 848u);
        ASSERT_EQ(sheet.height, 1200u);
        // Red warns that the page will be clipped; otherwise the outline is light grey.
        const Bgr outline = clipping ? Bgr{40, 60, 210} : Bgr{170, 170, 170};
        const Bgr white{255, 255, 255};
        // Outline: left 20, top 20, right 827, bottom 1179; dashes where (row + column) mod 10
        // <= 4.
        expect_near(at(sheet, 20, 20), outline, 0);
        // Either side of a dash's end: (20 + 24) mod 10 = 4 is drawn, (20 + 25) mod 10 = 5 is a
        // gap.
        expect_near(at(sheet, 24, 20), outline, 0);
        expect_near(at(sheet, 25, 20), white, 0);
        expect_near(at(sheet, 20, 30), outline, 0);
        expect_near(at(sheet, 20, 35), white, 0);
        expect_near(at(sheet, 827, 33), outline, 0);
        expect_near(at(sheet, 827, 38), white, 0);
        expect_near(at(sheet, 401, 1179), outline, 0);
        expect_near(at(sheet, 400, 1179), white, 0);  // (1179 + 400) mod 10 = 9
        expect_near(at(sheet, 19, 20), white, 0);
        expect_near(at(sheet, 21, 30), white, 0);  // inside the outline, off the page
        // The page, 194.31 × 251.46 mm, centred: x from 32, y from 93; its red band on top.
        expect_near(at(sheet, 424, 100), {0, 0, 255}, 2);
        // The page is 194.31 × 848 / 210 = 784.6 pixels wide, which leaves 31.7 on either side:
        // column 31 is the last one before it.
        expect_near(at(sheet, 31, 100), white, 0);
        expect_near(at(sheet, 600, 900), {255, 0, 0}, 2);
    }
}

// With no margins the outline falls on the outermost pixels, column 847 and row 1199. One step
// further would be outside the canvas of 848 × 1200.
TEST_F(SheetPreviewTest, DrawsAlongTheCanvasBordersWhenTheWholeSheetIsPrintable) {
    const Paper borderless{210, 297, 0, 0, 210, 297, 600, 600};
    const Raster sheet = preview(borderless, false);
    const Bgr grey{170, 170, 170};
    expect_near(at(sheet, 0, 0), grey, 0);
    expect_near(at(sheet, 847, 3), grey, 0);   // right column 847: (3 + 847) mod 10 = 0
    expect_near(at(sheet, 1, 1199), grey, 0);  // bottom row 1199
    expect_near(at(sheet, 0, 10), grey, 0);
}

// Pages count from 0, so index 1 asks for a second page of a document that has one.
TEST_F(SheetPreviewTest, RefusesAPageThatIsNotThere) {
    const Paper a4{210, 297, 5, 5, 205, 292, 600, 600};
    auto opened = open(letter_pdf(), a4, 90);
    auto refused = windows_print::paper_raster(opened.artwork, 1, opened.document, a4,
                                               request_for(letter_pdf()));
    EXPECT_FALSE(refused);
}

}  // namespace
