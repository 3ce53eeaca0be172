// artwork_source_info through the test host: the source's own measurements, read without the
// saved state, and the file check's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "artwork/support_sizing_host.hpp"
#include "windows_source_sizing/support_pdf.hpp"

namespace {

using nlohmann::json;
using sizing_commands_test::error_of;
using sizing_commands_test::SizingHost;

// The expected millimetre values are rounded to two decimals at most, so exact comparison with the
// computed sizes would fail.
constexpr double tolerance_mm = 0.01;

TEST(ArtworkSourceInfo, MeasuresAPdfAtItsOwnSize) {
    SizingHost host;
    // The command reads only the source: a saved state that no longer decodes changes nothing.
    host.damage_saved_state();
    const auto source = host.artwork("letter.pdf", sizing_commands_test::letter_pdf());

    const json answer = host.ask("artwork_source_info", {{"filePath", source.string()}});
    // Checked first and fatally, because at("ok") throws on an answer that carries an error
    // instead.
    ASSERT_EQ(error_of(answer), "");
    const json& document = answer.at("ok");
    EXPECT_EQ(document.at("format"), "PDF");
    EXPECT_EQ(document.at("pageCount"), 1);
    const json& page = document.at("pages").at(0);
    // A point is 1/72 inch: 612 / 72 × 25.4 = 215.9 mm across and 792 / 72 × 25.4 = 279.4 mm
    // along.
    EXPECT_NEAR(page.at("widthMm").get<double>(), 215.9, tolerance_mm);
    EXPECT_NEAR(page.at("heightMm").get<double>(), 279.4, tolerance_mm);
    EXPECT_NEAR(page.at("scaledWidthMm").get<double>(), 215.9, tolerance_mm);
    EXPECT_NEAR(page.at("scaledHeightMm").get<double>(), 279.4, tolerance_mm);
}

TEST(ArtworkSourceInfo, TellsThatAnImageHasNoPrintSize) {
    SizingHost host;
    // The last argument is the density in pixels per metre, and 0 leaves the file without a
    // resolution. The size then comes from the pixels alone: 360 / 72 × 25.4 = 127.0 mm and 144 /
    // 72 × 25.4 = 50.8 mm.
    const auto source = host.artwork("scan.png", sizing_test::png_file(360, 144, 0));

    const json answer = host.ask("artwork_source_info", {{"filePath", source.string()}});
    ASSERT_EQ(error_of(answer), "");
    const json& document = answer.at("ok");
    EXPECT_EQ(document.at("format"), "PNG");
    // 72 pixels to the inch, for the proportions only.
    EXPECT_NEAR(document.at("pages").at(0).at("widthMm").get<double>(), 127.0, tolerance_mm);
    EXPECT_NEAR(document.at("pages").at(0).at("heightMm").get<double>(), 50.8, tolerance_mm);
    // The 72 DPI are assumed, not stated by the file.
    EXPECT_EQ(document.at("dpiX"), 0);
    EXPECT_EQ(document.at("dpiY"), 0);
    const auto warnings = document.at("warnings").get<std::vector<std::string>>();
    for (const char* warning :
         {"This image has no saved print size. Choose the size of the whole sheet to continue.",
          "Source dimensions use pixel coordinates at 72 units per inch for proportions only; they "
          "are not a known physical print size."}) {
        // Each sentence may stand anywhere in the list, so the order and any further warnings do
        // not matter. The text is compared whole, and a failure prints the sentence that was not
        // found.
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), warning), warnings.end()) << warning;
    }
}

TEST(ArtworkSourceInfo, AnswersTheResolutionAnImageStates) {
    SizingHost host;
    // 11811 pixels per metre: 300 DPI.
    const auto source = host.artwork("print.png", sizing_test::png_file(1181, 590, 11811));

    const json answer = host.ask("artwork_source_info", {{"filePath", source.string()}});
    ASSERT_EQ(error_of(answer), "");
    // PNG stores whole pixels per metre, so the value is only close to 300: 11811 × 0.0254 =
    // 299.9994. The tolerance here is in DPI, not in millimetres.
    EXPECT_NEAR(answer.at("ok").at("dpiX").get<double>(), 300, 0.01);
    EXPECT_NEAR(answer.at("ok").at("dpiY").get<double>(), 300, 0.01);
}

TEST(ArtworkSourceInfo, RefusesWhatTheFileCheckRefuses) {
    SizingHost host;
    // The first file fails by its extension. The second has the right extension and fails by its
    // content. Their common folder serves as the folder case below.
    const auto text = host.artwork("notes.txt", "not artwork");
    const auto fake_pdf = host.artwork("fake.pdf", "no PDF header here");
    struct Case {
        std::string path;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"letter.pdf", "Choose a local PDF, PNG or JPEG file using Browse."},
        {text.string(), "Only PDF, PNG and JPEG artwork is supported."},
        {fake_pdf.string(), "This file is not a valid PDF document."},
        {text.parent_path().string(), "Choose a file, not a folder."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(error_of(host.ask("artwork_source_info", {{"filePath", c.path}})), c.error);
    }
    // A name that was never written in a folder that does exist. Only the start of the message is
    // compared, since rfind with position 0 matches nowhere else; the reason after the colon is
    // left open.
    const std::string missing = error_of(host.ask(
        "artwork_source_info", {{"filePath", (text.parent_path() / "gone.pdf").string()}}));
    EXPECT_EQ(missing.rfind("The artwork file is unavailable: ", 0), 0u) << missing;
}

TEST(ArtworkSourceInfo, AnswersTheSizingsOwnRefusal) {
    SizingHost host;
    // 501 is the first page count above the range that the message names.
    const auto many = host.artwork("many.pdf", sizing_test::pages_pdf(501));
    EXPECT_EQ(error_of(host.ask("artwork_source_info", {{"filePath", many.string()}})),
              "Choose a PDF with 1–500 pages.");
}

}  // namespace
