/*
 * Runs a source file through sizing to a verified PDF in the data folder, and checks both the
 * result and what is left behind on refusal. Each fixture test gets its own temporary folder and
 * fake spooler: it writes a source, calls prepare with a mode and perhaps a width or preset, then
 * measures the returned document. Some results are also read with pdfinfo, pdfimages and qpdf,
 * which must be installed. Several refusals also count the files in the output folder, which must
 * stay empty. The last test calls store_verified directly, to hand it bytes that do not fit the
 * target.
 */
#include "windows_source_sizing/prepare_source.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "native/records/document_info.hpp"
#include "support/temp_folder.hpp"
#include "support_pdf.hpp"
#include "support_spooler.hpp"
#include "windows_source_sizing/checked_pdf.hpp"
#include "windows_source_sizing/inspect.hpp"

namespace windows_print::source_sizing {
namespace {

// Expected together with pixel_proportions for an image whose file gives no resolution; an image
// that has one gets neither.
constexpr const char* no_print_size =
    "This image has no saved print size. Choose the size of the whole sheet to continue.";
constexpr const char* pixel_proportions =
    "Source dimensions use pixel coordinates at 72 units per inch for proportions only; they are "
    "not a known physical print size.";

// One US Letter page, 215.9 × 279.4 mm. Its drawing contains the text "10 10 l", which the test
// for a changed source searches for and replaces.
const std::string letter_pdf = sizing_test::page_pdf("/MediaBox [0 0 612 792] /Contents 4 0 R");

// The extension is dropped, then only ASCII letters, digits, hyphens and underscores of the stem
// are kept: "archive.tar.pdf" becomes "archivetar". When nothing is left, as with "(( ))", the
// name falls back to "artwork".
TEST(SizedFileName, KeepsTheSafeCharactersOfTheStemAndAddsAFreshId) {
    struct Case {
        const char* source;
        std::string name;
    };
    const std::string eighty(80, 'a');
    // clang-format off
    const Case cases[] = {
        {"/in/My Poster (final).v2.png", "MyPosterfinalv2"},
        {"/in/\xC3\xA4\xC3\xB6\xC3\xBC.png", "artwork"},
        {"/in/(( )).pdf", "artwork"},
        {"/in/snake_case-name.jpeg", "snake_case-name"},
        {"/in/r\xC3\xA9sum\xC3\xA9 2024.pdf", "rsum2024"},
        {"/in/archive.tar.pdf", "archivetar"},
    };
    // clang-format on
    const std::regex id_part("-sized-source-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\\.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string name = sized_file_name(c.source);
        ASSERT_EQ(name.rfind(c.name + "-sized-source-", 0), 0u) << name;
        // regex_match must cover the whole remainder, so nothing may stand between the stem and
        // the suffix or after the extension.
        EXPECT_TRUE(std::regex_match(name.substr(c.name.size()), id_part)) << name;
    }
    // The stem is cut to 60 characters: of 80 letters, 60 must be followed directly by the suffix.
    const std::string long_name = sized_file_name("/in/" + eighty + ".png");
    EXPECT_EQ(long_name.rfind(std::string(60, 'a') + "-sized-", 0), 0u) << long_name;
    // The same source named twice must give two names, so that sizing it again does not collide
    // with an earlier result.
    EXPECT_NE(sized_file_name("/in/same.png"), sized_file_name("/in/same.png"));
}

// GoogleTest builds a new fixture for every test, so the count of written files starts at zero
// each time.
class PrepareSourceTest : public ::testing::Test {
  protected:
    std::filesystem::path data() const { return folder_ / "data"; }
    std::filesystem::path sized_folder() const { return data() / "sized-artwork"; }

    // Sources go into a folder beside data(), so they are never counted as output. Using a name
    // again overwrites the earlier source.
    std::filesystem::path source(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / "in" / name;
        std::filesystem::create_directories(path.parent_path());
        sizing_test::write(path, bytes);
        return path;
    }

    // Leaving the preset out means that none is chosen, which the paper and printable modes
    // refuse.
    Result<PreparedSource> prepare(
        const std::filesystem::path& path, std::string_view mode, std::optional<double> width,
        const std::optional<native::HelperRequest>& preset = std::nullopt) {
        return prepare_source(spooler_, data(), path, mode, width, preset);
    }

    // Counts every entry in the output folder, so a partial or temporary file left there would
    // show up too.
    std::size_t files_written() const {
        std::error_code ignored;
        // A refusal can come before the output folder is created; an absent folder counts as zero
        // files.
        if (!std::filesystem::exists(sized_folder(), ignored))
            return 0;
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(sized_folder()),
                          std::filesystem::directory_iterator()));
    }

    testing_support::TempFolder folder_;
    // Handed to each prepare call; a test can set its on_open hook to act in the middle of one.
    fake::Spooler spooler_ = sizing_test::sizing_spooler();
};

TEST_F(PrepareSourceTest, SizesAPdfToAWidthAndKeepsTheVerifiedFile) {
    const auto path = source("Letter page.pdf", letter_pdf);
    const auto prepared = prepare(path, "width", 100);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_EQ(prepared->path, std::filesystem::canonical(prepared->path));
    // Both sides are made canonical, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(prepared->path.parent_path(), std::filesystem::canonical(sized_folder()));
    EXPECT_EQ(prepared->path.filename().string().rfind("Letterpage-sized-source-", 0), 0u);
    ASSERT_EQ(prepared->document.page_count, 1u);
    EXPECT_NEAR(prepared->document.pages[0].width_mm, 100, 0.05);
    // Only the width was given, so the height follows from the proportions: 100 × 792 / 612.
    EXPECT_NEAR(prepared->document.pages[0].height_mm, 129.4117647, 0.05);
    EXPECT_EQ(prepared->document.format, "PDF");
    // A second reader confirms the size in points: 100 mm × 72 / 25.4 = 283.465.
    EXPECT_EQ(sizing_test::pdfinfo_page_size(prepared->path), "283.465 x 366.836 pts");
    // Sizing writes a new file; the source must still hold exactly the same bytes.
    EXPECT_EQ(testing_support::read_file(path), letter_pdf);
    EXPECT_EQ(files_written(), 1u);
}

TEST_F(PrepareSourceTest, KeepsEveryPageOfAPdfAtItsOwnFittedSize) {
    sizing_test::PdfBuilder builder;
    builder.add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] >>");
    builder.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /UserUnit 2 >>");
    const auto prepared = prepare(source("three.pdf", builder.file(1)), "width", 150);
    ASSERT_TRUE(prepared) << prepared.error();
    ASSERT_EQ(prepared->document.page_count, 3u);
    // Each page is fitted to the width by itself, not by one common scale. Rotating the third page
    // by 90 degrees swaps its sides, and its /UserUnit doubles both, so its proportions are 792 to
    // 612 and its height is about 115.9 mm.
    const double heights[] = {150 * 792.0 / 612, 150 * 595.0 / 842, 150 * 612.0 / 792};
    for (std::size_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(prepared->document.pages[page].width_mm, 150, 0.05);
        EXPECT_NEAR(prepared->document.pages[page].height_mm, heights[page], 0.05);
    }
}

TEST_F(PrepareSourceTest, SizesAnImageWithoutResolutionByItsProportionsAndKeepsItsPixels) {
    // The last argument is the resolution in pixels per metre; 0 stands for an image without one.
    const auto path = source("photo.png", sizing_test::png_file(1000, 500, 0));
    const auto info = source_info(path);
    ASSERT_TRUE(info) << info.error();
    // Without a resolution a pixel counts as 1/72 inch: 1000 / 72 × 25.4 = 352.78 mm.
    EXPECT_NEAR(info->pages[0].width_mm, 352.7777778, 1e-6);
    EXPECT_NEAR(info->pages[0].height_mm, 176.3888889, 1e-6);
    const std::vector<std::string> warnings{no_print_size, std::string(native::measuring_warning),
                                            pixel_proportions};
    // The whole list is compared, so the order of the warnings counts as well.
    EXPECT_EQ(info->warnings, warnings);

    const auto prepared = prepare(path, "width", 200);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_NEAR(prepared->document.pages[0].width_mm, 200, 0.05);
    EXPECT_NEAR(prepared->document.pages[0].height_mm, 100, 0.05);
    const auto images = sizing_test::run("pdfimages -list '" + prepared->path.string() + "'");
    // The embedded image still has its 1000 × 500 pixels, so sizing changes the page around it and
    // does not resample. The spaces in the pattern follow the column layout of pdfimages.
    EXPECT_NE(images.output.find(" 1000   500  icc "), std::string::npos) << images.output;
    const auto check = sizing_test::run("qpdf --check '" + prepared->path.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(PrepareSourceTest, SizesAnImageWithAResolutionToTheWidth) {
    // 1181 × 590 pixels at 11811 pixels per metre: about 100 × 50 mm.
    const auto path = source("print.png", sizing_test::png_file(1181, 590, 11811));
    const auto info = source_info(path);
    ASSERT_TRUE(info) << info.error();
    // With a saved resolution only the general measuring warning remains.
    EXPECT_EQ(info->warnings, std::vector<std::string>{std::string(native::measuring_warning)});

    // The target may be far larger than the saved print size of about 100 mm; the height is then
    // 300 × 590 / 1181, about 149.87 mm.
    const auto prepared = prepare(path, "width", 300);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_NEAR(prepared->document.pages[0].width_mm, 300, 0.05);
    EXPECT_NEAR(prepared->document.pages[0].height_mm, 300.0 * 590 / 1181, 0.05);
    EXPECT_EQ(prepared->document.format, "PDF");
}

TEST_F(PrepareSourceTest, FitsTheWholePaperOrThePrintableAreaOfAPreset) {
    const auto preset = sizing_test::preset_request(folder_.path());
    const auto paper = prepare(source("letter.pdf", letter_pdf), "paper", std::nullopt, preset);
    ASSERT_TRUE(paper) << paper.error();
    // US Letter into A4 is limited by the width: 210 × 271.76 mm.
    EXPECT_NEAR(paper->document.pages[0].width_mm, 210, 0.05);
    EXPECT_NEAR(paper->document.pages[0].height_mm, 210 * 792.0 / 612, 0.05);

    // The width of 55 is passed on purpose: in this mode it has no effect, and the preset alone
    // sets the size.
    const auto printable = prepare(source("letter.pdf", letter_pdf), "printable", 55, preset);
    ASSERT_TRUE(printable) << printable.error();
    // The printable area is 199.98 × 286.98 mm.
    EXPECT_NEAR(printable->document.pages[0].width_mm, 199.98, 0.05);
    // Both calls used the same source name, yet two files exist, because each output gets a fresh
    // name.
    EXPECT_EQ(files_written(), 2u);
}

// Modes are matched with exact case, so "Width" is unknown. The widths 2001 and 0.5 lie just
// outside the range of 1 to 2000 mm.
TEST_F(PrepareSourceTest, RefusesTargetsItCannotSizeTo) {
    struct Case {
        const char* mode;
        std::optional<double> width;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"Width", 100, "Choose paper, printable area, or an explicit sheet width."},
        {"width", std::nullopt, "Choose the width of the whole sheet."},
        {"width", 2001, "Enter a sheet size between 1 and 2000 mm."},
        {"width", 0.5, "Enter a sheet size between 1 and 2000 mm."},
        {"paper", std::nullopt, "Choose a saved printer preset first."},
        {"printable", std::nullopt, "Choose a saved printer preset first."},
    };
    // clang-format on
    const auto path = source("letter.pdf", letter_pdf);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // No preset is passed, which is what the last two cases depend on.
        const auto prepared = prepare(path, c.mode, c.width);
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error(), c.error);
    }
    EXPECT_EQ(files_written(), 0u);
}

TEST_F(PrepareSourceTest, RefusesASourceThatChangedWhilePreparing) {
    const auto path = source("letter.pdf", letter_pdf);
    std::string changed = letter_pdf;
    // The length stays the same, so comparing file sizes would not notice the change. The searched
    // text must occur in letter_pdf; otherwise replace throws for a position past the end.
    changed.replace(changed.find("10 10 l"), 7, "20 20 l");  // same length, other content
    // The hook rewrites the source when the spooler is opened, which happens inside prepare
    // because sizing to paper needs the printer of the preset.
    spooler_.on_open = [&] { sizing_test::write(path, changed); };
    const auto prepared =
        prepare(path, "paper", std::nullopt, sizing_test::preset_request(folder_.path()));
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), "The source changed while preparing its size. Choose it again.");
    EXPECT_EQ(files_written(), 0u);
}

TEST_F(PrepareSourceTest, RefusesASourceStillLockedByItsWriter) {
    const auto path = source("letter.pdf", letter_pdf);
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A flock lock belongs to the open file, not to the process, so it also conflicts with the
    // separate open made by prepare in this same process. Error 11 in the message shows that
    // prepare does not wait for the lock.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    const auto prepared = prepare(path, "width", 100);
    ::close(writer);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(),
              "The source must finish saving before resizing: Resource temporarily unavailable (os "
              "error 11)");
    EXPECT_EQ(files_written(), 0u);
}

TEST_F(PrepareSourceTest, RefusesASourceAbove512MiBBeforeReadingIt) {
    constexpr std::uintmax_t limit = std::uintmax_t{512} << 20;
    const auto path = source("large.pdf", letter_pdf);
    std::filesystem::resize_file(path, limit);  // sparse: the padding costs no disk
    // The wrongly cased mode is deliberate: its error shows that a file at the limit passed the
    // size check, and the call ends without sizing anything. One byte more gives the size error
    // instead, so the size is checked before the mode.
    const auto at_limit = prepare(path, "Width", 100);
    ASSERT_FALSE(at_limit);
    EXPECT_EQ(at_limit.error(), "Choose paper, printable area, or an explicit sheet width.");

    std::filesystem::resize_file(path, limit + 1);
    const auto above = prepare(path, "Width", 100);
    ASSERT_FALSE(above);
    EXPECT_EQ(above.error(), "Artwork exceeds the safe 512 MB limit.");
}

TEST_F(PrepareSourceTest, PassesTheArtworkChecksOn) {
    const auto missing = prepare(folder_ / "in" / "missing.pdf", "width", 100);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "The artwork file is unavailable: No such file or directory (os error 2)");

    // A single form field on the page is enough for a refusal, and nothing is written.
    const auto annotated = prepare(
        source("form.pdf",
               sizing_test::page_pdf("/MediaBox [0 0 612 792] /Annots [<< /Subtype /Widget >>]")),
        "width", 100);
    ASSERT_FALSE(annotated);
    EXPECT_EQ(annotated.error(),
              "This PDF has annotations or form fields. Export a flattened PDF to preserve their "
              "appearance when resizing.");
    EXPECT_EQ(files_written(), 0u);
}

TEST_F(PrepareSourceTest, RemovesAWrittenFileThatFailsVerification) {
    const auto path = source("letter.pdf", letter_pdf);
    // The measurements of the real source are what the bytes given to store_verified are checked
    // against.
    const auto measured = source_info(path);
    ASSERT_TRUE(measured) << measured.error();
    // A width of 100 mm with no height limit, so a Letter source must come out as 100 × 129.41 mm.
    const Target width_100{100, std::nullopt};

    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"unsized page", letter_pdf, "Prepared PDF dimensions failed verification."},
        {"0.06 mm too wide", sizing_test::page_pdf("/MediaBox [0 0 283.635 366.8365]"), "Prepared PDF dimensions failed verification."},
        {"two pages", sizing_test::pages_pdf(2), "Prepared PDF page count does not match the original."},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The first case keeps its width of 215.9 mm. The second is 283.635 points wide, or 100.06
        // mm, just past the tolerance. The third has two pages where the source has one.
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        const auto stored = store_verified(data(), path, bytes, *measured, width_100);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error(), c.error);
        // Checked after every case, so a rejected file has to be gone before the next one is
        // tried.
        EXPECT_EQ(files_written(), 0u);
    }

    // Within 0.05 mm is accepted and kept.
    const std::string close = sizing_test::page_pdf("/MediaBox [0 0 283.55 366.8365]");
    // 283.55 points are 100.03 mm, which lies inside the tolerance, so the file stays.
    const auto kept = store_verified(
        data(), path, std::vector<std::uint8_t>(close.begin(), close.end()), *measured, width_100);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_TRUE(std::filesystem::exists(kept->path));
    EXPECT_EQ(files_written(), 1u);
}

}  // namespace
}  // namespace windows_print::source_sizing
