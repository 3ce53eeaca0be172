/*
 * Runs windows_print::artwork, pdf_units and image_size_optional on generated files and compares
 * the measured sizes, formats and exact refusal texts. A test builds its artwork in the fixture's
 * temporary folder, wraps the path in a request, and reads either the opened document or the
 * error. Sizes in millimetres follow from points for PDF and from pixels and DPI for images.
 * Several tests shell out to qpdf, fix-qdf or exiftool, so those commands must be installed.
 */
#include "windows_print/artwork.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include "support_imaging_fixtures.hpp"

namespace {

using imaging_fixtures::PageEdit;
using imaging_fixtures::TempFolder;
using windows_print::Paper;

// Sets no png_dpi, so an image opened through this request has to bring its own resolution unless
// the test adds one. The 100 percent scale keeps scaled and measured sizes equal.
native::HelperRequest request_for(const std::filesystem::path& file) {
    native::HelperRequest request;
    request.file_path = file.string();
    request.printer_name = "Test";
    request.scale_percent = 100;
    return request;
}

// The middle four numbers are the edges of the printable area, not margin widths: 205 is 210 − 5
// and 292 is 297 − 5.
const Paper a4_with_margins{210, 297, 5, 5, 205, 292, 600, 600};

// Three bytes per pixel, as 8-bit RGB rows need: a width of 30 gives 90 bytes.
std::vector<std::uint8_t> grey_row(std::uint32_t width) {
    return std::vector<std::uint8_t>(width * 3, 128);
}

// GoogleTest builds a new fixture object for each test, so temp starts empty every time and fixed
// file names cannot collide between tests. Within one test they can, and the helpers below rely on
// overwriting.
class ArtworkTest : public ::testing::Test {
  protected:
    // 612 × 792 points is 8.5 × 11 inches, or 215.9 × 279.4 mm, the base for the expected PDF
    // sizes. The page count is part of the name, so a request for three pages never returns a
    // cached single page.
    std::filesystem::path letter_pdf(int pages = 1) {
        const auto path = temp / ("letter-" + std::to_string(pages) + ".pdf");
        // Loops call variant once per case; the source PDF is drawn on the first call and reused
        // afterwards.
        if (!std::filesystem::exists(path))
            imaging_fixtures::cairo_pdf(path, pages, 612, 792);
        return path;
    }
    // Writes the edited copy under its own name and leaves the shared source as it was, so edits
    // do not add up from case to case. The page index in an edit starts at zero. The name must
    // differ from the letter-N.pdf names, or the source would be overwritten.
    std::filesystem::path variant(const std::string& name, const std::vector<PageEdit>& edits,
                                  int pages = 1) {
        const auto path = temp / name;
        imaging_fixtures::edit_pdf(letter_pdf(pages), path, edits);
        return path;
    }
    // The pair goes into the PNG pHYs chunk, where unit 1 means pixels per metre and unit 0 leaves
    // the unit unknown. The file name is fixed, so a second call in the same test replaces the
    // first image.
    std::filesystem::path png_with_phys(std::optional<std::uint32_t> per_unit, int unit,
                                        std::uint32_t width = 30, std::uint32_t height = 20) {
        const auto path = temp / "phys.png";
        imaging_fixtures::PngSpec spec(width, height, PNG_COLOR_TYPE_RGB,
                                       [=](std::uint32_t) { return grey_row(width); });
        spec.phys_per_unit = per_unit;
        spec.phys_unit = unit;
        imaging_fixtures::write_png(path, spec);
        return path;
    }
    TempFolder temp;
};

// The expected size is the visible box in points × 25.4 / 72 × UserUnit, with the sides swapped
// for a quarter turn. For the last case, the 792 point height becomes the width: 792 × 25.4 / 72 ×
// 2 = 558.8 mm.
TEST_F(ArtworkTest, MeasuresPdfPagesWithBoxesRotationAndUserUnit) {
    struct Case {
        std::string name;
        std::vector<PageEdit> edits;
        double width_mm, height_mm;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"plain.pdf", {}, 215.9, 279.4},
        {"unit2.pdf", {{0, "/UserUnit", "2"}}, 431.8, 558.8},
        {"unit-real.pdf", {{0, "/UserUnit", "1.5"}}, 323.85, 419.1},
        {"crop.pdf", {{0, "/CropBox", "[0 0 306 396]"}}, 107.95, 139.7},
        // poppler keeps the crop box inside the media box
        {"crop-outside.pdf", {{0, "/CropBox", "[-100 -100 306 396]"}}, 107.95, 139.7},
        {"rotate90.pdf", {{0, "/Rotate", "90"}}, 279.4, 215.9},
        {"rotate-270-unit.pdf", {{0, "/Rotate", "-90"}, {0, "/UserUnit", "2"}}, 558.8, 431.8},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No sheet is passed, so there is nothing to compare the page with; that is why fits is
        // expected to be empty below rather than false.
        auto opened = windows_print::artwork(request_for(variant(c.name, c.edits)), std::nullopt);
        ASSERT_TRUE(opened) << opened.error();
        const native::DocumentInfo& doc = opened->document;
        EXPECT_EQ(doc.format, "PDF");
        ASSERT_EQ(doc.page_count, 1u);
        EXPECT_NEAR(doc.pages[0].width_mm, c.width_mm, 1e-4);
        EXPECT_NEAR(doc.pages[0].height_mm, c.height_mm, 1e-4);
        // A PDF page has a physical size of its own, so no resolution is reported for it.
        EXPECT_FALSE(doc.dpi_x.has_value());
        EXPECT_FALSE(doc.fits.has_value());
        EXPECT_FALSE(doc.requires_clipping);
        EXPECT_EQ(doc.source_color_profile, native::source_profile_pdf);
        EXPECT_EQ(doc.color_management, native::color_management_printer);
        // The whole list is compared, so an additional warning fails the test as much as a missing
        // one.
        EXPECT_EQ(doc.warnings, std::vector<std::string>{std::string(native::measuring_warning)});
    }
}

// Calls pdf_units directly, without the rest of the opening path. 75000 is the last accepted value
// and 75001 the first refused one; zero and negative values share the same text, while a value
// that is not a number gives a type error instead.
TEST_F(ArtworkTest, ChecksUserUnitRange) {
    struct Case {
        std::string value;
        std::string error;  // empty: accepted
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"75000", ""},
        {"0", "PDF UserUnit is outside the supported physical range."},
        {"-1", "PDF UserUnit is outside the supported physical range."},
        {"75001", "PDF UserUnit is outside the supported physical range."},
        {"/Two", "/UserUnit: operation for number attempted on object of type name"},
        {"(2)", "/UserUnit: operation for number attempted on object of type string"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The final argument matches the one page in the source file. unit.pdf is written again on
        // each pass.
        auto units = windows_print::pdf_units(variant("unit.pdf", {{0, "/UserUnit", c.value}}), 1);
        if (c.error.empty()) {
            ASSERT_TRUE(units) << units.error();
            // The result holds one factor per page, hence a vector with a single entry here.
            EXPECT_EQ(units.value(), std::vector<double>{75000});
        } else {
            ASSERT_FALSE(units);
            EXPECT_EQ(units.error(), c.error);
        }
    }
}

// Gives each of three pages a different treatment, so a size or factor applied to the wrong page
// shows up: page 0 is plain, page 1 doubled, page 2 turned.
TEST_F(ArtworkTest, MeasuresEveryPageOfAMultiPagePdf) {
    const auto path = variant("mixed.pdf", {{1, "/UserUnit", "2"}, {2, "/Rotate", "90"}}, 3);
    auto opened = windows_print::artwork(request_for(path), a4_with_margins);
    ASSERT_TRUE(opened) << opened.error();
    const auto& pages = opened->document.pages;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NEAR(pages[0].width_mm, 215.9, 1e-4);
    EXPECT_NEAR(pages[1].width_mm, 431.8, 1e-4);
    // The turned page takes its width from the 792 point side, 279.4 mm.
    EXPECT_NEAR(pages[2].width_mm, 279.4, 1e-4);
    // fits is optional, so this comparison also fails if it was left empty although a sheet was
    // given.
    EXPECT_EQ(opened->document.fits, false);  // the doubled page does not fit on A4
    EXPECT_TRUE(opened->document.requires_clipping);
}

// Tests both sides of the upper limit: 500 pages open and 501 are refused. The pages are only 100
// × 100 points.
TEST_F(ArtworkTest, RefusesPageCountsOutsideOneToFiveHundred) {
    const auto five_hundred = temp / "500.pdf";
    imaging_fixtures::cairo_pdf(five_hundred, 500, 100, 100);
    auto opened = windows_print::artwork(request_for(five_hundred), std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->document.page_count, 500u);

    const auto too_many = temp / "501.pdf";
    imaging_fixtures::cairo_pdf(too_many, 501, 100, 100);
    auto refused = windows_print::artwork(request_for(too_many), std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Choose a PDF with 1–500 pages.");
}

TEST_F(ArtworkTest, RefusesPdfsWhoseRendererAndObjectTreeDisagree) {
    // The page tree claims two pages but lists one: the renderer trusts /Count, qpdf the kids.
    const auto source = letter_pdf();
    // QDF output without object streams keeps the page tree as plain text, which is what makes the
    // search for /Count below possible.
    const auto qdf = temp / "qdf.pdf";
    ASSERT_EQ(imaging_fixtures::run("qpdf --qdf --object-streams=disable '" + source.string() +
                                    "' '" + qdf.string() + "'"),
              0);
    const auto bytes = testing_support::read_bytes(qdf);
    std::string text(bytes.begin(), bytes.end());
    const auto at = text.find("/Count 1");
    ASSERT_NE(at, std::string::npos);
    // Old and new text are both eight characters long, so no byte after them moves.
    text.replace(at, 8, "/Count 2");
    const auto lying = temp / "lying.pdf";
    // The temporary stream is closed at the end of this statement, so fix-qdf reads a completely
    // written file.
    std::ofstream(lying, std::ios::binary) << text;
    const auto fixed = temp / "lying-fixed.pdf";
    // fix-qdf recomputes the cross-reference data of a hand-edited QDF file and prints the result,
    // hence the redirection into a second file.
    imaging_fixtures::run("fix-qdf '" + lying.string() + "' > '" + fixed.string() + "'");

    auto refused = windows_print::artwork(request_for(fixed), std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "PDF render and metadata page counts disagree. Output is blocked.");
}

TEST_F(ArtworkTest, GivesClearTextsForEncryptedAndTruncatedPdfs) {
    const auto source = letter_pdf(2);
    const auto locked = temp / "locked.pdf";
    // qpdf takes the user password first and the owner password second; 256 is the key length.
    // Opening this file needs a password that the request does not carry.
    ASSERT_EQ(imaging_fixtures::run("qpdf --encrypt secret owner 256 -- '" + source.string() +
                                    "' '" + locked.string() + "'"),
              0);
    auto refused = windows_print::artwork(request_for(locked), std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The PDF file is protected by a password (0x8007052B)");

    // Only an owner password: it opens as any reader would open it.
    const auto owner_only = temp / "owner-only.pdf";
    ASSERT_EQ(imaging_fixtures::run("qpdf --encrypt '' owner 256 -- '" + source.string() + "' '" +
                                    owner_only.string() + "'"),
              0);
    auto opened = windows_print::artwork(request_for(owner_only), std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->document.page_count, 2u);

    const auto truncated = temp / "truncated.pdf";
    auto bytes = testing_support::read_bytes(source);
    // A PDF keeps its cross-reference table and trailer at the end, so keeping only the first
    // third of the bytes removes them.
    bytes.resize(bytes.size() / 3);
    std::ofstream(truncated, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto damaged = windows_print::artwork(request_for(truncated), std::nullopt);
    ASSERT_FALSE(damaged);
    // Only the start and the end of the message are fixed here; the text between them is left
    // open.
    EXPECT_TRUE(damaged.error().starts_with("The PDF file is damaged or cannot be read"))
        << damaged.error();
    EXPECT_TRUE(damaged.error().ends_with("(0x8007000D)")) << damaged.error();
}

// 11811 pixels per metre × 0.0254 is 299.9994 DPI. The tolerance of 1e-9 means the value must not
// be rounded to 300, and the width must be derived from the unrounded value.
TEST_F(ArtworkTest, ReadsPngResolutionFromPhys) {
    auto size = windows_print::image_size_optional(png_with_phys(11811, 1), std::nullopt, false);
    ASSERT_TRUE(size) << size.error();
    EXPECT_NEAR(size->dpi_x, 299.9994, 1e-9);
    EXPECT_NEAR(size->dpi_y, 299.9994, 1e-9);
    EXPECT_NEAR(size->width_mm, 30 * 25.4 / 299.9994, 1e-9);
    EXPECT_EQ(size->orientation, 1);
    EXPECT_FALSE(size->embedded_icc_profile);
    EXPECT_FALSE(size->resolution_assumed);
}

// Takes one image without a usable resolution through three routes: refusal, an assumed
// resolution, and a resolution given in the request.
TEST_F(ArtworkTest, PngWithoutResolutionNeedsAnOverride) {
    const auto path = png_with_phys(11811, 0);  // unit "unknown" gives no resolution
    auto refused = windows_print::artwork(request_for(path), std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.error(),
        "This image has no saved print size. Choose the size of the whole sheet to continue.");

    // The last argument allows a fallback to 72 DPI. The result is flagged as assumed, so a caller
    // can tell it from a resolution read from the file.
    auto assumed = windows_print::image_size_optional(path, std::nullopt, true);
    ASSERT_TRUE(assumed);
    EXPECT_EQ(assumed->dpi_x, 72);
    EXPECT_TRUE(assumed->resolution_assumed);

    struct Case {
        double dpi;
        bool accepted;
    };
    // Both limits are inclusive. At 1 DPI the 30 pixels measure 762 mm; 0.5 and 9601 lie just
    // outside the range.
    for (const Case c : {Case{1, true}, Case{9600, true}, Case{0.5, false}, Case{9601, false}}) {
        SCOPED_TRACE(c.dpi);
        native::HelperRequest request = request_for(path);
        request.png_dpi = c.dpi;
        auto opened = windows_print::artwork(request, std::nullopt);
        ASSERT_EQ(opened.ok(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(opened->document.format, "PNG");
            EXPECT_EQ(opened->document.dpi_x, c.dpi);
            EXPECT_NEAR(opened->document.pages[0].width_mm, 30 * 25.4 / c.dpi, 1e-9);
            EXPECT_EQ(opened->document.source_color_profile, native::source_profile_png);
        } else {
            EXPECT_EQ(opened.error(), "Image resolution must be between 1 and 9600 DPI.");
        }
    }
}

// First measures the upright photo: 400 × 25.4 / 30 = 338.667 mm by 300 × 25.4 / 30 = 254 mm. The
// same file is then tagged as turned, and the sides must change places.
TEST_F(ArtworkTest, MeasuresJpegDensitiesAndOrientation) {
    const auto path = temp / "photo.jpg";
    imaging_fixtures::JpegSpec spec(400, 300, 3, [](std::uint32_t) { return grey_row(400); });
    spec.density_dpi = 30;
    imaging_fixtures::write_jpeg(path, spec);
    auto upright = windows_print::image_size_optional(path, std::nullopt, false);
    ASSERT_TRUE(upright) << upright.error();
    EXPECT_NEAR(upright->width_mm, 338.667, 5e-4);
    EXPECT_NEAR(upright->height_mm, 254, 1e-9);

    // Orientation 6 is a quarter turn. The -n switch makes exiftool take the values as raw
    // numbers, and -overwrite_original edits the photo in place, so the path stays valid.
    ASSERT_EQ(imaging_fixtures::run("exiftool -q -overwrite_original -n -Orientation=6 "
                                    "-XResolution=30 -YResolution=60 -ResolutionUnit=2 '" +
                                    path.string() + "'"),
              0);
    // JFIF density stays 30 × 30; the EXIF pair only counts where the reader takes it.
    auto turned = windows_print::image_size_optional(path, std::nullopt, false);
    ASSERT_TRUE(turned) << turned.error();
    EXPECT_EQ(turned->orientation, 6);
    // Divides by the DPI that was reported, so the check holds whichever density pair was read;
    // what it pins down is that the 300 pixel side now gives the width.
    EXPECT_NEAR(turned->width_mm, 300 * 25.4 / turned->dpi_x, 1e-9);
    EXPECT_NEAR(turned->height_mm, 400 * 25.4 / turned->dpi_y, 1e-9);

    native::HelperRequest request = request_for(path);
    request.png_dpi = 30;  // applies to JPEG files too
    auto opened = windows_print::artwork(request, std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->document.format, "JPEG");
    EXPECT_NEAR(opened->document.pages[0].width_mm, 254, 1e-9);
    EXPECT_NEAR(opened->document.pages[0].height_mm, 338.667, 5e-4);
    EXPECT_EQ(opened->document.source_color_profile, native::source_profile_jpeg_assumed);
    // std::get throws if the artwork holds another form, so this also checks that a JPEG is
    // carried as an image.
    EXPECT_EQ(std::get<windows_print::Artwork::Image>(opened->artwork.form).orientation, 6);
}

// Reads the profile from the system's colord folder, so that file must be installed. A JPEG
// without a profile is reported as assumed, as the previous test shows.
TEST_F(ArtworkTest, ReportsAnEmbeddedJpegProfile) {
    const auto path = temp / "tagged.jpeg";
    imaging_fixtures::JpegSpec spec(8, 8, 3, [](std::uint32_t) { return grey_row(8); });
    spec.density_dpi = 300;
    spec.icc_profile = testing_support::read_bytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    imaging_fixtures::write_jpeg(path, spec);
    auto opened = windows_print::artwork(request_for(path), std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->document.source_color_profile, native::source_profile_jpeg_embedded);
}

// The page is 150 × 100 mm on a 152.4 × 101.6 mm sheet without margins. At 100 percent it fits; at
// 110 percent it is 165 × 110 mm and too large in both directions.
TEST_F(ArtworkTest, AppliesThePageRuleAgainstTheSheet) {
    const Paper photo{152.4, 101.6, 0, 0, 152.4, 101.6, 300, 300};
    const auto path = temp / "150x100.png";
    // 1500 × 1000 pixels at 254 DPI: 150 × 100 mm.
    imaging_fixtures::PngSpec spec(1500, 1000, PNG_COLOR_TYPE_GRAY, [](std::uint32_t) {
        return std::vector<std::uint8_t>(1500, 0);
    });
    // 10000 pixels per metre makes 1500 pixels exactly 150 mm.
    spec.phys_per_unit = 10000;
    imaging_fixtures::write_png(path, spec);
    struct Case {
        double scale;
        bool allow_paper_clipping;
        bool fits;
    };
    for (const Case c : {Case{100, false, true}, Case{110, false, false}, Case{110, true, true}}) {
        SCOPED_TRACE(c.scale);
        native::HelperRequest request = request_for(path);
        request.scale_percent = c.scale;
        request.allow_paper_clipping = c.allow_paper_clipping;
        auto opened = windows_print::artwork(request, photo);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_NEAR(opened->document.pages[0].scaled_width_mm, 150 * c.scale / 100, 1e-9);
        // With clipping allowed, the 165 mm wide page counts as fitting as well, so fits does not
        // only mean that the page lies inside the sheet.
        EXPECT_EQ(opened->document.fits, c.fits);
    }
}

// 10000 × 10000 is exactly 100,000,000 pixels and passes; one more column makes 100,010,000 and is
// refused.
TEST_F(ArtworkTest, RefusesImagesBeyondTheHundredMegapixelBound) {
    struct Case {
        std::uint32_t width, height;
        bool accepted;
    };
    for (const Case c : {Case{10000, 10000, true}, Case{10001, 10000, false}}) {
        SCOPED_TRACE(c.width);
        const auto path = temp / "huge.png";
        const std::uint32_t width = c.width;
        imaging_fixtures::PngSpec spec(width, c.height, PNG_COLOR_TYPE_GRAY, [=](std::uint32_t) {
            // Eight pixels share a byte at one bit each, rounded up: 10000 pixels need 1250 bytes
            // and 10001 need 1251.
            return std::vector<std::uint8_t>((width + 7) / 8, 0xFF);
        });
        spec.bit_depth = 1;
        // Gives the image a valid resolution, so a refusal can come only from its dimensions.
        spec.phys_per_unit = 3780;
        imaging_fixtures::write_png(path, spec);
        auto size = windows_print::image_size_optional(path, std::nullopt, false);
        EXPECT_EQ(size.ok(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(size.error(), "Image dimensions exceed the Windows raster limit.");
        }
    }
}

TEST_F(ArtworkTest, NeedsAFilePath) {
    native::HelperRequest request = request_for("x");
    // Clears the optional itself rather than setting an empty path, so the request names no file
    // at all.
    request.file_path.reset();
    auto refused = windows_print::artwork(request, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Choose ready PDF, PNG or JPEG artwork.");
}

}  // namespace
