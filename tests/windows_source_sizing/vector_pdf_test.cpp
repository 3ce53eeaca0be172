/*
 * Checks vector_pdf(), which puts each source page as a form named SizedOriginal on a new page of
 * the target size. A test usually writes its source with sized(), then reads the result back with
 * pages_of() and compares boxes, the placing matrix and the form's content. Other tests let
 * pdfinfo, qpdf and pdftoppm judge the files, so these tools must be installed. Sources made by
 * qpdf go straight to source_path(), followed by a direct call of vector_pdf().
 */
#include "windows_source_sizing/vector_pdf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "support/german_locale.hpp"
#include "support/hostile_pdf.hpp"
#include "support/temp_folder.hpp"
#include "support_pdf.hpp"
#include "windows_source_sizing/checked_pdf.hpp"
#include "windows_source_sizing/page_box.hpp"

namespace windows_print::source_sizing {
namespace {

using platform::PdfObject;
using sizing_test::PdfBuilder;
using sizing_test::stream;

// 100 mm is 100 ÷ 25.4 × 72 = 283.4645669 points, the number behind most expected sizes here.
// Without a height the sheet follows the page's proportions.
const Target width_100{100, std::nullopt};

// One page of the written document, read back through the object model.
struct SizedPage {
    // The boxes are in points of the new page, except form_box, which stays in the coordinates of
    // the source page.
    PageBox media_box;
    PageBox crop_box;
    std::string drawing;  // the page's content stream
    PageBox form_box;
    std::string form_content;
    PdfObject page;
    PdfObject form;
};

// Gives each test its own folder and keeps every document that was read back until the test ends.
class VectorPdfTest : public ::testing::Test {
  protected:
    std::filesystem::path source_path() const { return folder_ / "source.pdf"; }

    // Each call overwrites source.pdf, so afterwards source_path() holds the latest source. The
    // test that renders source and result side by side relies on this.
    Result<std::vector<std::uint8_t>> sized(const std::string& source, const Target& target) {
        sizing_test::write(source_path(), source);
        return vector_pdf(source_path(), target);
    }

    // Writes the output and reads its pages back.
    std::vector<SizedPage> pages_of(const std::vector<std::uint8_t>& output) {
        // The counter gives each output its own name, so a later call does not overwrite the file
        // of a document still held in documents_.
        const auto path = folder_ / ("sized-" + std::to_string(outputs_++) + ".pdf");
        sizing_test::write(path, output);
        auto loaded = checked_pdf(path);
        if (!loaded)
            throw std::runtime_error(loaded.error());
        std::vector<SizedPage> pages;
        // The page's own content is read raw, so it must be stored without a filter for `drawing`
        // to be readable text. The form's content is decoded, because it is stored compressed.
        // Both reads are limited to 1 MiB, and value() stops the test if one fails.
        for (const PdfObject& page : loaded->pages) {
            const PdfObject form = *page.get("Resources")->get("XObject")->get("SizedOriginal");
            SizedPage sized{{}, {}, {}, {}, {}, page, form};
            sized.media_box = rect(*page.get("MediaBox")).value();
            sized.crop_box = rect(*page.get("CropBox")).value();
            (void)page.get("Contents")->append_raw_data(sized.drawing, 1 << 20).value();
            sized.form_box = rect(*sized.form.get("BBox")).value();
            (void)sized.form.append_decoded_data(sized.form_content, 1 << 20).value();
            pages.push_back(sized);
        }
        // The returned pages hold object handles into this document, so the fixture keeps it for
        // as long as the test may use them.
        documents_.push_back(std::move(loaded).take());
        return pages;
    }

    std::string path_text(const std::string& name) const { return (folder_ / name).string(); }

    // Declared before documents_, so it is destroyed after them and the folder outlives the loaded
    // documents.
    testing_support::TempFolder folder_;
    int outputs_ = 0;
    std::vector<CheckedPdf> documents_;
};

// Builds the exact text expected as a page's content. The numbers are passed as strings because
// the tests also fix their form: ten decimals, a point, and no minus sign on a zero.
std::string matrix_drawing(const char* a, const char* b, const char* c, const char* d,
                           const char* e, const char* f) {
    return std::string("q ") + a + " " + b + " " + c + " " + d + " " + e + " " + f +
           " cm /SizedOriginal Do Q";
}

// The scale is 283.4645669 ÷ 612 = 0.4631773969, and the height follows as 792 × 0.4631773969 =
// 366.8365 points.
TEST_F(VectorPdfTest, SizesAUsLetterPageTo100MillimetresWide) {
    const auto output =
        sized(sizing_test::page_pdf("/MediaBox [0 0 612 792] /Contents 4 0 R"), width_100);
    ASSERT_TRUE(output) << output.error();
    const auto pages = pages_of(*output);
    ASSERT_EQ(pages.size(), 1u);
    const SizedPage& page = pages.front();
    EXPECT_NEAR(page.media_box.x1, 283.4645669, 1e-4);
    EXPECT_NEAR(page.media_box.y1, 366.8364984, 1e-4);
    EXPECT_EQ(page.media_box.x0, 0);
    EXPECT_EQ(page.media_box.y0, 0);
    EXPECT_EQ(page.crop_box.x1, page.media_box.x1);
    EXPECT_EQ(page.crop_box.y1, page.media_box.y1);
    EXPECT_EQ(page.drawing, matrix_drawing("0.4631773969", "0.0000000000", "0.0000000000",
                                           "0.4631773969", "0.0000000000", "0.0000000000"));
    // Both entries are written out with neutral values, because rotation and unit are already part
    // of the matrix; a viewer applying them again would turn or enlarge the page twice.
    EXPECT_EQ(page.page.get("Rotate")->integer(), 0);
    EXPECT_EQ(page.page.get("UserUnit")->integer(), 1);
    EXPECT_EQ(page.form.get("Subtype")->name(), "Form");
    EXPECT_EQ(page.form.get("FormType")->integer(), 1);
    EXPECT_EQ(page.form.get("Filter")->name(), "FlateDecode");
    EXPECT_EQ(page.form_box.x1, 612);
    EXPECT_EQ(page.form_box.y1, 792);
    // A line feed follows the source stream's data, which is the only difference from what
    // page_pdf() wrote.
    EXPECT_EQ(page.form_content, "0 0 m 10 10 l S\n");  // the original drawing, unchanged

    sizing_test::write(folder_ / "letter-sized.pdf", *output);
    EXPECT_EQ(sizing_test::pdfinfo_page_size(folder_ / "letter-sized.pdf"),
              "283.465 x 366.836 pts");
    // qpdf exits with 0 only if it has neither errors nor warnings, so a file it merely repairs
    // fails here too.
    const auto check = sizing_test::run("qpdf --check '" + path_text("letter-sized.pdf") + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

// At 90 degrees the matrix sends (x, y) to (k·y, 219.04 − k·x). The source's lower-left corner
// lands at the upper left, which is a clockwise turn. The last two numbers move the turned page
// back into the positive quadrant. 450 must give the same as 90, and -90 is a turn the other way.
TEST_F(VectorPdfTest, TurnsRotatedPagesAsAViewerShowsThem) {
    struct Case {
        const char* rotate;
        double width_pt, height_pt;
        std::string drawing;
    };
    // k = 283.4645669 ÷ 792 for a quarter turn, ÷ 612 otherwise.
    // clang-format off
    const Case cases[] = {
        {"90", 283.4645669, 219.0408, matrix_drawing("0.0000000000", "-0.3579098067", "0.3579098067", "0.0000000000", "0.0000000000", "219.0408017180")},
        {"-90", 283.4645669, 219.0408, matrix_drawing("0.0000000000", "0.3579098067", "-0.3579098067", "0.0000000000", "283.4645669291", "0.0000000000")},
        {"450", 283.4645669, 219.0408, matrix_drawing("0.0000000000", "-0.3579098067", "0.3579098067", "0.0000000000", "0.0000000000", "219.0408017180")},
        {"180", 283.4645669, 366.8365, matrix_drawing("-0.4631773969", "0.0000000000", "0.0000000000", "-0.4631773969", "283.4645669291", "366.8364983789")},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        const auto output =
            sized(sizing_test::page_pdf(std::string("/MediaBox [0 0 612 792] /Rotate ") + c.rotate),
                  width_100);
        ASSERT_TRUE(output) << output.error();
        const auto pages = pages_of(*output);
        EXPECT_NEAR(pages[0].media_box.x1, c.width_pt, 1e-4);
        EXPECT_NEAR(pages[0].media_box.y1, c.height_pt, 1e-4);
        EXPECT_EQ(pages[0].drawing, c.drawing);
        // The turn now lives in the matrix, so the page itself must not ask for another.
        EXPECT_EQ(pages[0].page.get("Rotate")->integer(), 0);
    }
}

// The four quadrant centres of a 40 × 40 grey rendering by poppler: true where the page is dark.
std::vector<bool> dark_quadrants(const std::filesystem::path& pdf) {
    // With -singlefile pdftoppm adds only ".pgm" to this name and no page number. Each call writes
    // the same file, so the result has to be read before the next rendering.
    const auto out = pdf.parent_path() / "render";
    const auto rendered =
        sizing_test::run("pdftoppm -gray -singlefile -scale-to-x 40 -scale-to-y 40 '" +
                         pdf.string() + "' '" + out.string() + "'");
    if (rendered.status != 0)
        return {};
    const std::string pgm = testing_support::read_file(out.string() + ".pgm");
    // After this header a 40 × 40 image has one byte per pixel, 1600 in all. Another size or
    // format gives an empty result, as does a failed command.
    const std::string header = "P5\n40 40\n255\n";
    if (pgm.rfind(header, 0) != 0 || pgm.size() != header.size() + 1600)
        return {};
    std::vector<bool> dark;
    // Rows run from the top, so the order is upper left, upper right, lower left, lower right. The
    // lower-left sample is byte 30 × 40 + 10 = 1210 after the header.
    for (const auto& [x, y] :
         {std::pair{10, 10}, std::pair{30, 10}, std::pair{10, 30}, std::pair{30, 30}}) {
        // char may be signed, and white, 255, would then be -1 and count as dark; the cast
        // prevents that.
        dark.push_back(static_cast<unsigned char>(pgm[header.size() + y * 40 + x]) < 128);
    }
    return dark;
}

// Compares pictures instead of matrix text, with poppler's view of the source as the reference.
// Both files are forced to 40 × 40 pixels, so their different page sizes do not matter.
TEST_F(VectorPdfTest, DrawsEachPageAsAViewerShowsTheSource) {
    // A dark lower-left quadrant tells every turn and mirror apart.
    for (const char* rotate : {"0", "90", "180", "270"}) {
        SCOPED_TRACE(rotate);
        PdfBuilder builder;
        builder.add("<< /Type /Catalog /Pages 2 0 R >>");
        builder.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        builder.add(
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [100 100 712 892] /Rotate ") +
            rotate + " /Contents 4 0 R >>");
        // The page is 612 × 792 and starts at (100, 100), so this rectangle of 306 × 396 fills
        // exactly its lower-left quarter. The shifted origin also tests the move to zero.
        builder.add(stream("", "100 100 306 396 re f"));
        const std::string original = builder.file(1);
        const auto output = sized(original, width_100);
        ASSERT_TRUE(output) << output.error();
        sizing_test::write(folder_ / "sized.pdf", *output);
        const auto expected = dark_quadrants(source_path());
        // Two failed renderings would both be empty and compare equal, so the reference must first
        // have its four samples, exactly one of them dark.
        ASSERT_EQ(expected.size(), 4u);
        EXPECT_EQ(std::count(expected.begin(), expected.end(), true), 1);
        EXPECT_EQ(dark_quadrants(folder_ / "sized.pdf"), expected);
    }
}

// The value must be an integer object as well as a multiple of 90: 90.0 is refused for its type
// although its value would fit. For such types the object reader's own message is passed on.
TEST_F(VectorPdfTest, RefusesRotationsThatAreNoQuarterTurns) {
    struct Case {
        const char* rotate;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"45", "PDF rotation must be a multiple of 90 degrees."},
        {"-30", "PDF rotation must be a multiple of 90 degrees."},
        {"90.0", "object has wrong type; expected type Integer but found type Real"},
        {"/R90", "object has wrong type; expected type Integer but found type Name"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        const auto output =
            sized(sizing_test::page_pdf(std::string("/MediaBox [0 0 612 792] /Rotate ") + c.rotate),
                  width_100);
        ASSERT_FALSE(output);
        EXPECT_EQ(output.error(), c.error);
    }
}

TEST_F(VectorPdfTest, ShiftsAndCropsTheEffectiveBoxOntoTheSheet) {
    const auto shifted = sized(sizing_test::page_pdf("/MediaBox [100 100 712 892]"), width_100);
    ASSERT_TRUE(shifted) << shifted.error();
    const auto moved = pages_of(*shifted);
    EXPECT_EQ(moved[0].drawing, matrix_drawing("0.4631773969", "0.0000000000", "0.0000000000",
                                               "0.4631773969", "-46.3177396943", "-46.3177396943"));

    // The tiny trim, art and bleed boxes would change the size if they were used. They must not be
    // copied either, since they are measured in the source page's coordinates.
    const auto cropped =
        sized(sizing_test::page_pdf("/MediaBox [0 0 612 792] /CropBox [50 50 300 400] "
                                    "/TrimBox [0 0 1 1] /ArtBox [0 0 1 1] /BleedBox [0 0 1 1]"),
              width_100);
    ASSERT_TRUE(cropped) << cropped.error();
    const auto cut = pages_of(*cropped);
    EXPECT_EQ(cut[0].form_box.x0, 50);
    EXPECT_EQ(cut[0].form_box.y0, 50);
    EXPECT_EQ(cut[0].form_box.x1, 300);
    EXPECT_EQ(cut[0].form_box.y1, 400);
    // The crop box is 250 × 350, so the height is 283.46 × 350 ÷ 250 = 396.85 points.
    EXPECT_NEAR(cut[0].media_box.y1, 283.4645669 * 350 / 250, 1e-4);
    for (const char* removed : {"TrimBox", "ArtBox", "BleedBox"})
        EXPECT_FALSE(cut[0].page.has(removed));

    // This crop box sticks out below and to the right; only its overlap with the page, 500 to 612
    // by 0 to 100, is kept.
    const auto partly = sized(
        sizing_test::page_pdf("/MediaBox [0 0 612 792] /CropBox [500 -50 700 100]"), width_100);
    ASSERT_TRUE(partly) << partly.error();
    const auto overlap = pages_of(*partly);
    EXPECT_EQ(overlap[0].form_box.x0, 500);
    EXPECT_EQ(overlap[0].form_box.y0, 0);
    EXPECT_EQ(overlap[0].form_box.x1, 612);
    EXPECT_EQ(overlap[0].form_box.y1, 100);

    const auto outside = sized(
        sizing_test::page_pdf("/MediaBox [0 0 612 792] /CropBox [700 800 900 1000]"), width_100);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "PDF crop box is outside its page.");
}

// 612 units of 2 points are as wide as 1224 points, so both sources must give the same sheet. The
// matrix works on the source's raw coordinates: 500 mm is 1417.3228 points, and divided by 612
// that is 2.3158869847.
TEST_F(VectorPdfTest, MultipliesThePagesOwnUserUnitIn) {
    const auto doubled = sized(sizing_test::page_pdf("/MediaBox [0 0 612 792] /UserUnit 2"),
                               Target{500, std::nullopt});
    const auto wide =
        sized(sizing_test::page_pdf("/MediaBox [0 0 1224 1584]"), Target{500, std::nullopt});
    ASSERT_TRUE(doubled) << doubled.error();
    ASSERT_TRUE(wide) << wide.error();
    const auto unit_page = pages_of(*doubled);
    const auto wide_page = pages_of(*wide);
    EXPECT_EQ(unit_page[0].media_box.x1, wide_page[0].media_box.x1);
    EXPECT_EQ(unit_page[0].media_box.y1, wide_page[0].media_box.y1);
    EXPECT_EQ(unit_page[0].page.get("UserUnit")->integer(), 1);
    // k is twice as large for the page measured in units of 2 points.
    EXPECT_EQ(unit_page[0].drawing, matrix_drawing("2.3158869847", "0.0000000000", "0.0000000000",
                                                   "2.3158869847", "0.0000000000", "0.0000000000"));

    // A unit on the page tree node is not the page's own and counts as 1.
    const auto inherited_unit =
        sized(sizing_test::page_pdf("", "/MediaBox [0 0 612 792] /UserUnit 2"), width_100);
    ASSERT_TRUE(inherited_unit) << inherited_unit.error();
    EXPECT_NEAR(pages_of(*inherited_unit)[0].media_box.y1, 366.8365, 1e-4);
}

// The unit must be above 0 and at most 75000, as an integer or a real number.
TEST_F(VectorPdfTest, AcceptsUserUnitsUpTo75000) {
    struct Case {
        const char* unit;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"75000", ""},
        {"0.5", ""},
        {"0", "Invalid PDF UserUnit."},
        {"-1", "Invalid PDF UserUnit."},
        {"75001", "Invalid PDF UserUnit."},
        {"/Two", "object has wrong type; expected type Integer or Real but found type Name"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // A box small enough that a unit of 75000 still fits 2000 mm.
        const auto output = sized(
            sizing_test::page_pdf(std::string("/MediaBox [0 0 0.001 0.001] /UserUnit ") + c.unit),
            Target{10, std::nullopt});
        if (c.error.empty()) {
            EXPECT_TRUE(output) << output.error();
        } else {
            ASSERT_FALSE(output);
            EXPECT_EQ(output.error(), c.error);
        }
    }
}

// An empty annotation list holds nothing that could be lost, so it is accepted. A list with
// entries is refused, and a value that is no array is reported as a wrong type instead of being
// taken for an empty list.
TEST_F(VectorPdfTest, RefusesAnnotationsAndFormFields) {
    const auto empty =
        sized(sizing_test::page_pdf("/MediaBox [0 0 612 792] /Annots []"), width_100);
    EXPECT_TRUE(empty) << empty.error();

    // Object 4 is both the form field named by the catalog and the annotation named by the page.
    PdfBuilder widget;
    widget.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
    widget.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    widget.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>");
    widget.add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 10 200 40] /P 3 0 R >>");
    const auto field = sized(widget.file(1), width_100);
    ASSERT_FALSE(field);
    EXPECT_EQ(field.error(),
              "This PDF has annotations or form fields. Export a flattened PDF to preserve their "
              "appearance when resizing.");

    const auto not_array =
        sized(sizing_test::page_pdf("/MediaBox [0 0 612 792] /Annots 7"), width_100);
    ASSERT_FALSE(not_array);
    EXPECT_EQ(not_array.error(),
              "object has wrong type; expected type Array but found type Integer");
}

// The box, the rotation and the resources are set on the page tree node only, so they reach the
// result only if inheritance is followed. The original resources go into the form, where the
// original drawing looks them up by name.
TEST_F(VectorPdfTest, CarriesInheritedBoxesAndResourcesIntoTheForm) {
    const auto output =
        sized(sizing_test::page_pdf("/Contents 4 0 R /Group << /S /Transparency >>",
                                    "/MediaBox [0 0 612 792] /Rotate 90 "
                                    "/Resources << /ProcSet [/PDF] /Font << /F1 << /Type /Font "
                                    "/Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
              width_100);
    ASSERT_TRUE(output) << output.error();
    const auto pages = pages_of(*output);
    const PdfObject resources = *pages[0].form.get("Resources");
    EXPECT_TRUE(resources.has("Font"));
    EXPECT_TRUE(resources.has("ProcSet"));
    EXPECT_EQ(pages[0].form.get("Group")->get("S")->name(), "Transparency");
    // The transparency group belongs to the original drawing, so it moves to the form and does not
    // stay on the page as well.
    EXPECT_FALSE(pages[0].page.has("Group"));
    EXPECT_NEAR(pages[0].media_box.y1, 219.0408, 1e-4);  // the inherited quarter turn
    EXPECT_EQ(pages[0].page.get("Resources")->get("XObject")->type(),
              platform::PdfType::dictionary);
}

// A missing entry and an explicit null mean the same in PDF. With no stream to join, no line feed
// is added either, but the form still has a resource dictionary.
TEST_F(VectorPdfTest, GivesAPageWithoutContentsABlankForm) {
    for (const char* contents : {"", "/Contents null"}) {
        SCOPED_TRACE(contents);
        const auto output = sized(
            sizing_test::page_pdf(std::string("/MediaBox [0 0 612 792] ") + contents), width_100);
        ASSERT_TRUE(output) << output.error();
        const auto pages = pages_of(*output);
        EXPECT_EQ(pages[0].form_content, "");
        EXPECT_EQ(pages[0].form.get("Resources")->type(), platform::PdfType::dictionary);
    }
}

// The second page shares content object 6 with the first, so the conversion of one page must not
// change what the other one reads.
TEST_F(VectorPdfTest, KeepsEveryPageOfItsOwnSizeAndTheOldContentStreams) {
    PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [5 0 R 6 0 R] >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Contents 6 0 R >>");
    builder.add(stream("", "first-stream-original"));
    builder.add(stream("/Filter /FlateDecode", sizing_test::deflated("second-stream-original")));
    const auto output = sized(builder.file(1), width_100);
    ASSERT_TRUE(output) << output.error();
    const auto pages = pages_of(*output);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].media_box.y1, 366.8365, 1e-4);
    // The scale is worked out for each page: this one is 842 wide and becomes 283.46 × 595 ÷ 842 =
    // 200.31 points high.
    EXPECT_NEAR(pages[1].media_box.y1, 283.4645669 * 595 / 842, 1e-4);
    // The line feed after each stream keeps the last word of one from running into the first word
    // of the next.
    EXPECT_EQ(pages[0].form_content, "first-stream-original\nsecond-stream-original\n");
    EXPECT_EQ(pages[1].form_content, "second-stream-original\n");
    // The replaced content streams are still in the file, stored as they were.
    EXPECT_NE(sizing_test::text_of(*output).find("first-stream-original"), std::string::npos);
    // Looks for the compressed bytes themselves, so the old stream must not be decoded and packed
    // again.
    EXPECT_NE(sizing_test::text_of(*output).find(sizing_test::deflated("second-stream-original")),
              std::string::npos);
}

// Each case breaks one thing and expects the message unchanged from the step that finds it. 501
// pages is one above the limit, and the reversed box has its corners swapped.
TEST_F(VectorPdfTest, PassesTheLoaderAndSheetErrorsOn) {
    struct Case {
        const char* name;
        std::string source;
        Target target;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"too many pages", sizing_test::pages_pdf(501), width_100, "Choose a PDF with 1–500 pages."},
        {"no media box", sizing_test::page_pdf(""), width_100, "PDF page has no MediaBox."},
        {"reversed media box", sizing_test::page_pdf("/MediaBox [612 792 0 0]"), width_100, "Invalid PDF page box."},
        {"fitted sheet too tall", sizing_test::page_pdf("/MediaBox [0 0 10 3000]"), Target{1000, std::nullopt}, "The requested sheet exceeds 2000 mm. Check its width and proportions."},
        {"bad content", sizing_test::page_pdf("/MediaBox [0 0 612 792] /Contents 12"), width_100, "PDF page has invalid content streams."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = sized(c.source, c.target);
        ASSERT_FALSE(output);
        EXPECT_EQ(output.error(), c.error);
    }
}

TEST_F(VectorPdfTest, RefusesAnEncryptedPdf) {
    // qpdf needs a plain file to start from and writes its encrypted copy to source_path().
    // vector_pdf() is called directly afterwards, because sized() would overwrite that copy.
    sizing_test::write(folder_ / "plain.pdf", sizing_test::page_pdf("/MediaBox [0 0 612 792]"));
    const auto made = sizing_test::run("qpdf --encrypt '' owner 256 -- '" + path_text("plain.pdf") +
                                       "' '" + source_path().string() + "'");
    // Checked first, so that a missing or failing qpdf is not mistaken for a result of the
    // conversion.
    ASSERT_EQ(made.status, 0) << made.output;
    const auto output = vector_pdf(source_path(), width_100);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(),
              "This PDF is encrypted. Export an unencrypted PDF before choosing its size.");
}

TEST_F(VectorPdfTest, RefusesAPageWhoseJoinedContentExceeds512MiB) {
    // Exactly the budget decoded, and then its line feed is one byte too many.
    PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    // 512 << 20 is 536870912 bytes once decoded. Zeros compress so well that the source stays
    // small, which means the limit has to be applied to decoded bytes and not to the file's size.
    builder.add(
        stream("/Filter /FlateDecode", sizing_test::deflated_zeros(std::size_t{512} << 20)));
    const auto full = sized(builder.file(1), width_100);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "PDF page content exceeds the safe limit.");
}

// The limit has to take effect while the arrays are being walked. A walk that first visited
// everything, about 1.15 × 10^18 values, would not finish in any useful time.
TEST_F(VectorPdfTest, RefusesContentsThatNameOneArrayTwiceAtEveryLevel) {
    // 2^60 values to visit in a file of a few kilobytes.
    const auto output = sized(testing_support::doubling_contents_pdf(60), width_100);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error(), "PDF page content exceeds the safe limit.");
}

// With a decimal comma, number formatting that follows the locale would write 0,4631773969, which
// is not a PDF number. The expected text is therefore the same as in the plain letter test.
TEST_F(VectorPdfTest, WritesItsNumbersWithAPointInADecimalCommaLocale) {
    sizing_test::write(source_path(),
                       sizing_test::page_pdf("/MediaBox [0 0 612 792] /Contents 4 0 R"));
    // Declared outside the block so that the result outlives the German locale, and given an error
    // to start with because it is only assigned inside.
    Result<std::vector<std::uint8_t>> output = fail("not sized");
    {
        // The locale lasts until the end of this block, so only the conversion runs under it;
        // reading back and the tools come later.
        const testing_support::GermanLocale german(folder_ / "locales");
        // Without an active locale the rest would succeed without having tested the comma.
        ASSERT_TRUE(german.active()) << "localedef could not make de_DE.UTF-8";
        output = vector_pdf(source_path(), width_100);
    }
    ASSERT_TRUE(output) << output.error();
    EXPECT_EQ(pages_of(*output).front().drawing,
              matrix_drawing("0.4631773969", "0.0000000000", "0.0000000000", "0.4631773969",
                             "0.0000000000", "0.0000000000"));
    sizing_test::write(folder_ / "sized.pdf", *output);
    EXPECT_EQ(sizing_test::pdfinfo_page_size(folder_ / "sized.pdf"), "283.465 x 366.836 pts");
    const auto check = sizing_test::run("qpdf --check '" + path_text("sized.pdf") + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

// Here qpdf packs the source's objects into compressed streams, unlike the hand-written sources,
// which have plain objects and a cross-reference table. The result must match that of the plain
// letter page.
TEST_F(VectorPdfTest, SizesADocumentKeptInObjectStreams) {
    sizing_test::write(folder_ / "plain.pdf",
                       sizing_test::page_pdf("/MediaBox [0 0 612 792] /Contents 4 0 R"));
    const auto made = sizing_test::run("qpdf --object-streams=generate '" + path_text("plain.pdf") +
                                       "' '" + source_path().string() + "'");
    ASSERT_EQ(made.status, 0) << made.output;
    const auto output = vector_pdf(source_path(), width_100);
    ASSERT_TRUE(output) << output.error();
    sizing_test::write(folder_ / "sized.pdf", *output);
    const auto check = sizing_test::run("qpdf --check '" + path_text("sized.pdf") + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(sizing_test::pdfinfo_page_size(folder_ / "sized.pdf"), "283.465 x 366.836 pts");
    EXPECT_EQ(pages_of(*output)[0].form_content, "0 0 m 10 10 l S\n");
}

// With a width and a height the smaller scale wins, so the page stays inside both. The height
// decides here: 283.46 ÷ 792 = 0.3579 gives a width of 612 × 0.3579 = 219.04 points, less than the
// 283.46 allowed.
TEST_F(VectorPdfTest, FitsEachPageIntoABox) {
    const auto output = sized(sizing_test::page_pdf("/MediaBox [0 0 612 792]"), Target{100, 100});
    ASSERT_TRUE(output) << output.error();
    const auto pages = pages_of(*output);
    EXPECT_NEAR(pages[0].media_box.x1, 283.4645669 * 612 / 792, 1e-4);
    EXPECT_NEAR(pages[0].media_box.y1, 283.4645669, 1e-4);
}

}  // namespace
}  // namespace windows_print::source_sizing
