// The ruler as bytes: its layout against the A4 example, the choice of length for each paper, what
// PDF tools read from it, and the distances between its ticks once rendered.
#include "calibration/ruler.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "support/received_jobs.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::TempFolder;

// Returns an empty string after a failed expectation, so the caller goes on to its own checks and
// reports those too.
std::string ruler_bytes(double width_mm, double height_mm, const char* unit) {
    auto ruler = calibration::ruler_pdf(width_mm, height_mm, unit);
    EXPECT_TRUE(ruler) << ruler.error();
    return ruler ? ruler->bytes : std::string();
}

// Splits the page's drawing commands into lines, relying on the content stream being the first
// stream in the file.
std::vector<std::string> content_lines(const std::string& pdf) {
    // Skips the 7 bytes of "stream" and its newline. The first match is the opening keyword, as
    // "endstream" comes later.
    const auto start = pdf.find("stream\n") + 7;
    const auto end = pdf.find("endstream");
    std::vector<std::string> lines;
    // Each command line ends with a newline, the last one directly before "endstream", so the loop
    // stops there without adding an empty line.
    for (std::size_t at = start; at < end;) {
        const auto line_end = pdf.find('\n', at);
        lines.push_back(pdf.substr(at, line_end - at));
        at = line_end + 1;
    }
    return lines;
}

// Counts whole-line matches; a pattern has to describe the line from its first character to its
// last.
std::size_t count_of(const std::vector<std::string>& lines, const std::regex& pattern) {
    std::size_t count = 0;
    for (const std::string& line : lines)
        count += std::regex_match(line, pattern) ? 1 : 0;
    return count;
}

TEST(RulerPdf, A4InchesHasTheExampleGeometry) {
    const std::string pdf = ruler_bytes(210, 297, "in");
    // Points are millimetres times 72 / 25.4, so 210 mm becomes 595.2756.
    EXPECT_NE(pdf.find("/MediaBox [0 0 595.2756 841.8898]"), std::string::npos);
    const auto lines = content_lines(pdf);
    ASSERT_GE(lines.size(), 10u);
    // Both axes start 14 mm from the left (39.6850 pt) and 22 mm from the top (275 mm up, 779.5276
    // pt). Four inches are 288 pt, which puts the ends at 327.6850 and 491.5276.
    EXPECT_EQ(lines[0],
              "0 G 0.7 w 39.6850 779.5276 m 327.6850 779.5276 l S 39.6850 779.5276 m 39.6850 "
              "491.5276 l S");
    // The tick at zero is drawn on both axes, 16 pt long like the other whole inches.
    EXPECT_EQ(lines[1],
              "1.00 w 39.6850 779.5276 m 39.6850 763.5276 l S 39.6850 779.5276 m 55.6850 779.5276 "
              "l S");
    EXPECT_EQ(lines[2], "BT /F1 10 Tf 27.6850 783.5276 Td (0) Tj ET");
    // 65 positions; numbers 1 to 4 below the horizontal axis and left of the vertical one.
    EXPECT_EQ(count_of(lines, std::regex(R"(\d\.\d\d w .* l S)")), 65u);
    // The zero is shared by both axes, so 1 + 2 * 4 gives nine.
    EXPECT_EQ(count_of(lines, std::regex(R"(BT /F1 10 Tf .*)")), 9u);
    // A sixteenth of an inch is 4.5 pt, hence 39.6850 + 4.5 = 44.1850 across and 779.5276 - 4.5 =
    // 775.0276 down. These short ticks are 3.5 pt long.
    EXPECT_EQ(lines[3],
              "0.50 w 44.1850 779.5276 m 44.1850 776.0276 l S 39.6850 775.0276 m 43.1850 775.0276 "
              "l S");
    // Labels are shifted from their tick to sit clear of it: the horizontal 1 belongs to the tick
    // at 111.6850 and starts 3 pt to its left.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BT /F1 10 Tf 108.6850 750.5276 Td (1) Tj ET"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "BT /F1 10 Tf 20.6850 704.5276 Td (1) Tj ET"),
              lines.end());
    // The title and the four instructions come last in the stream. The first instruction lies 42
    // pt below the end of the vertical axis, and the others follow at steps of 12 pt.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "BT /F1 12 Tf 39.6850 799.5276 Td (Calibration ruler - 4 in) Tj ET",
                        "BT /F1 9.00 Tf 39.6850 449.5276 Td (Align a real ruler's zero with the "
                        "printed 0.) Tj ET",
                        "BT /F1 9.00 Tf 39.6850 437.5276 Td (Measure to the final number on BOTH "
                        "axes.) Tj ET",
                        "BT /F1 9.00 Tf 39.6850 425.5276 Td (Long ticks: 1 inch. Medium ticks: 1/2 "
                        "inch.) Tj ET",
                        "BT /F1 9.00 Tf 39.6850 413.5276 Td (Shorter? Increase scale. Longer? "
                        "Decrease scale.) Tj ET"}));
}

TEST(RulerPdf, A4CentimetresHas101MillimetreTicksAndTenNumbers) {
    const auto ruler = calibration::ruler_pdf(210, 297, "cm");
    ASSERT_TRUE(ruler) << ruler.error();
    EXPECT_EQ(ruler->length_mm, 100);
    const auto lines = content_lines(ruler->bytes);
    // The axes line does not match because it begins with "0 G 0.7 w", not with a two-decimal
    // width.
    EXPECT_EQ(count_of(lines, std::regex(R"(\d\.\d\d w .* l S)")), 101u);
    // One shared zero plus ten numbers on each of the two axes.
    EXPECT_EQ(count_of(lines, std::regex(R"(BT /F1 10 Tf .*)")), 21u);
    EXPECT_EQ(count_of(lines, std::regex(R"(BT /F1 10 Tf .* \(10\) Tj ET)")), 2u);
    // The widest stroke marks whole centimetres, from 0 to 10.
    EXPECT_EQ(count_of(lines, std::regex(R"(1\.00 w .*)")), 11u);
    EXPECT_EQ(count_of(lines, std::regex(R"(BT /F1 12 Tf .* \(Calibration ruler - 10 cm\) Tj ET)")),
              1u);
    EXPECT_EQ(count_of(lines, std::regex(R"(.*\(Long ticks: 1 cm\. Medium ticks: 0\.5 cm\.\) .*)")),
              1u);
}

// Readers jump to objects by byte offset, so a single byte added without updating the table would
// break the file. The test follows each offset back to its object.
TEST(RulerPdf, FileLayoutHasExactOffsets) {
    const std::string pdf = ruler_bytes(210, 297, "in");
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n", 0), 0u);
    const auto xref = pdf.find("xref\n0 6\n0000000000 65535 f \n");
    ASSERT_NE(xref, std::string::npos);
    for (int object = 1; object <= 5; ++object) {
        // The entries begin 29 bytes in: 5 for "xref", 4 for "0 6" and 20 for the free entry,
        // newlines included. Each entry is exactly 20 bytes, so object 3 starts at 29 + 40.
        const std::string entry = pdf.substr(xref + 29 + (object - 1) * 20, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        const auto offset = std::stoul(entry.substr(0, 10));
        EXPECT_EQ(pdf.substr(offset, 8), std::to_string(object) + " 0 obj\n") << object;
    }
    // Object 1 directly follows the 9 bytes of the header line.
    EXPECT_EQ(pdf.substr(xref + 29, 20), "0000000009 00000 n \n");
    const std::string trailer =
        "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    EXPECT_EQ(pdf.substr(pdf.size() - trailer.size()), trailer);
    const auto stream = pdf.find("stream\n") + 7;
    const auto end = pdf.find("endstream");
    const std::regex length(R"(<< /Length (\d+) >>\nstream\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(pdf, match, length));
    // The declared length includes the newline that ends the last command, which the next check
    // confirms is there.
    EXPECT_EQ(std::stoul(match[1]), end - stream);
    EXPECT_EQ(pdf[end - 1], '\n');
    EXPECT_NE(pdf.find("4 0 obj\n<< /Length "), std::string::npos);
    EXPECT_NE(pdf.find("endstream\nendobj\n5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont "
                       "/Helvetica >>\nendobj\nxref\n"),
              std::string::npos);
}

// One paper size and unit with either the ruler length it should get or the refusal it should
// meet.
struct PaperCase {
    double width_mm, height_mm;
    const char* unit;
    double length_mm;            // 0: refused
    const char* error;           // when refused
    const char* font_size = "";  // instruction font size, when given
};

const char* const template_text = "Use your own one-page template for this paper size.";
const char* const too_small = "Paper is too small for the ruler. Use your template instead.";
const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

TEST(RulerPdf, EachPaperGetsTheLongestRulerThatFits) {
    // Sides from 45 to 1500 mm inclusive are considered; outside that range the answer is to use a
    // template. Within it, paper may still be too small for the shortest ruler, and that has its
    // own message. The units differ here: 52 x 85 mm holds no one-inch ruler but does hold 20 mm.
    // Narrow paper also shrinks the instructions, from 9.00 to 8.05 at 101.6 mm. NaN has its own
    // row because it compares false with both limits.
    const PaperCase cases[] = {
        {210, 297, "in", 101.6, "", "9.00"},
        {210, 297, "cm", 100, ""},
        {101.6, 152.4, "in", 50.8, "", "8.05"},
        {101.6, 152.4, "cm", 50, "", "8.05"},
        {57.4, 90.4, "in", 25.4, ""},
        {52, 85, "in", 0, too_small},
        {52, 85, "cm", 20, ""},
        {45, 45, "in", 0, too_small},
        {45, 45, "cm", 0, too_small},
        {44.9, 297, "in", 0, template_text},
        {210, 1500.1, "cm", 0, template_text},
        {1500.1, 297, "in", 0, template_text},
        {1500, 1500, "in", 101.6, ""},
        {1500, 1500, "cm", 100, ""},
        {1500, 1500, "inch", 101.6, ""},
        {nan, 297, "in", 0, template_text},
        {210, infinity, "cm", 0, template_text},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width_mm) + " x " + std::to_string(c.height_mm) + " " +
                     c.unit);
        const auto ruler = calibration::ruler_pdf(c.width_mm, c.height_mm, c.unit);
        if (c.length_mm == 0) {
            ASSERT_FALSE(ruler);
            EXPECT_EQ(ruler.error(), c.error);
            continue;
        }
        ASSERT_TRUE(ruler) << ruler.error();
        EXPECT_EQ(ruler->length_mm, c.length_mm);
        // An empty font size means that the row makes no claim about it.
        if (*c.font_size != '\0') {
            EXPECT_NE(ruler->bytes.find(std::string("BT /F1 ") + c.font_size + " Tf"),
                      std::string::npos);
        }
    }
}

// The window's GTK start takes the user's locale; the ruler's numbers must not follow it.
TEST(RulerPdf, BytesDoNotDependOnTheProcessLocale) {
    const std::string plain = ruler_bytes(210, 297, "in");
    // Passing a null pointer asks for the current locale without changing it.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        // A null result means the locale is not installed on this machine, so it is skipped.
        if (std::setlocale(LC_NUMERIC, locale) == nullptr)
            continue;
        EXPECT_EQ(ruler_bytes(210, 297, "in"), plain) << locale;
    }
    // The locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The file's own texts contain no comma, so one could only come from a number written with a
    // decimal comma.
    EXPECT_EQ(plain.find(','), std::string::npos);
}

// Gives each test a temporary folder of its own and writes A4 rulers into it for outside tools to
// open.
class RulerFile : public testing::Test {
  protected:
    std::filesystem::path write(const char* unit) {
        const auto path = folder / (std::string("ruler-") + unit + ".pdf");
        testing_support::write_file(path, ruler_bytes(210, 297, unit));
        return path;
    }
    TempFolder folder;
};

TEST_F(RulerFile, QpdfFindsNothingWrong) {
    for (const char* unit : {"in", "cm"}) {
        // Error output is merged into the report and the exit status appended as text, so one
        // string carries both. qpdf exits with a status other than 0 for warnings too.
        const std::string report =
            received::shell("qpdf --check '" + write(unit).string() + "' 2>&1; echo exit=$?");
        EXPECT_NE(report.find("No syntax or stream encoding errors found"), std::string::npos)
            << report;
        EXPECT_NE(report.find("exit=0"), std::string::npos) << report;
    }
}

TEST_F(RulerFile, TextShowsTheTitleAndTheFourLines) {
    // The -raw option keeps the order of the content stream, and the lone hyphen sends the text to
    // standard output.
    const std::string text =
        received::shell("pdftotext -raw '" + write("in").string() + "' - 2>&1");
    EXPECT_NE(text.find("Calibration ruler - 4 in"), std::string::npos) << text;
    // Helvetica's standard encoding shows the apostrophe byte as a right single quotation mark.
    EXPECT_NE(text.find("Align a real ruler\u2019s zero with the printed 0."), std::string::npos)
        << text;
    EXPECT_NE(text.find("Measure to the final number on BOTH axes."), std::string::npos);
    EXPECT_NE(text.find("Long ticks: 1 inch. Medium ticks: 1/2 inch."), std::string::npos);
    EXPECT_NE(text.find("Shorter? Increase scale. Longer? Decrease scale."), std::string::npos);
}

// Centres of the dark runs along one row (or column) of a rendered page, in pixels.
std::vector<double> dark_runs(const received::Picture& page, bool along_row, std::uint32_t at,
                              std::uint32_t from, std::uint32_t to) {
    std::vector<double> centres;
    int start = -1;
    // Goes one step past the range: at i == to there is no pixel, which counts as light and closes
    // a run that touches the edge.
    for (std::uint32_t i = from; i <= to; ++i) {
        const std::uint8_t* pixel =
            i == to ? nullptr : (along_row ? page.at(i, at) : page.at(at, i));
        const bool dark = pixel != nullptr && pixel[1] < 128;
        if (dark && start < 0)
            start = static_cast<int>(i);
        if (!dark && start >= 0) {
            // The run covers start to i - 1. Dark pixels 10 to 13 end at i = 14 and give (10 + 14
            // - 1) / 2 = 11.5.
            centres.push_back((start + static_cast<double>(i) - 1) / 2);
            start = -1;
        }
    }
    return centres;
}

TEST_F(RulerFile, TicksLieOneSixteenthInchOrOneMillimetreApartOnBothAxes) {
    constexpr int dpi = 254;  // ten pixels a millimetre
    struct Case {
        const char* unit;
        double spacing_mm;
        std::size_t intervals;
    };
    // Four inches hold 4 * 16 = 64 intervals of 1.5875 mm, and ten centimetres hold 100 of 1 mm.
    for (const Case& c : {Case{"in", 25.4 / 16, 64}, Case{"cm", 1, 100}}) {
        SCOPED_TRACE(c.unit);
        const auto pages = received::render(write(c.unit), dpi, 1, 1, folder.path());
        ASSERT_EQ(pages.size(), 1u);
        const received::Picture& page = pages.front();
        // The axes meet 14 mm from the left edge and 22 mm from the top; every tick is at least
        // 3.5 pt long, so a line 2 pt inside the angle crosses each of them.
        const double px_per_mm = dpi / 25.4;
        const double inside_mm = 2 * 25.4 / 72;
        // Two points are about 0.706 mm, so the row is 227 and the column 147.
        const auto row = static_cast<std::uint32_t>(std::lround((22 + inside_mm) * px_per_mm));
        const auto column = static_cast<std::uint32_t>(std::lround((14 + inside_mm) * px_per_mm));
        // Scans to 110 mm past the corner, beyond the longer ruler's 101.6 mm, so a surplus tick
        // would be found as well.
        const auto near_end = static_cast<std::uint32_t>(std::lround((14 + 110) * px_per_mm));
        // Starts 5 pixels before the corner so that the whole width of the zero tick is seen. That
        // tick lies on the other axis, so the two show up as one run.
        const auto corner_x = static_cast<std::uint32_t>(std::lround(14 * px_per_mm - 5));
        const auto corner_y = static_cast<std::uint32_t>(std::lround(22 * px_per_mm - 5));
        const auto horizontal = dark_runs(page, true, row, corner_x, near_end);
        const auto vertical = dark_runs(page, false, column, corner_y,
                                        static_cast<std::uint32_t>(corner_y + 110 * px_per_mm));
        for (const auto* ticks : {&horizontal, &vertical}) {
            // Intervals have one more tick than gaps. The exact count also rules out ticks that
            // have merged or vanished, which the spacing check relies on.
            ASSERT_EQ(ticks->size(), c.intervals + 1);
            for (std::size_t i = 1; i < ticks->size(); ++i) {
                // The tolerance of 0.1 mm is one pixel at this resolution, leaving room for ticks
                // that fall between pixels.
                EXPECT_NEAR(((*ticks)[i] - (*ticks)[i - 1]) / px_per_mm, c.spacing_mm, 0.1)
                    << "tick " << i;
            }
        }
    }
}

}  // namespace
