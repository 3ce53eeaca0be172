// artwork_source_prepare through the test host: a new PDF sized to a sheet width, to the paper of a
// preset's saved printer settings or to its symmetric printable area, and the command's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "artwork/support_sizing_host.hpp"
#include "json/record.hpp"
#include "state/saved_state.hpp"
#include "support/test_host.hpp"
#include "windows_source_sizing/support_pdf.hpp"

namespace {

using nlohmann::json;
using sizing_commands_test::error_of;
using sizing_commands_test::SizingHost;

constexpr double tolerance_mm = 0.01;
const std::string mode_refused = "Choose paper, printable area, or sheet width.";
const std::string no_preset = "Choose a saved preset first.";
// Expected both for a preset that was never configured and for one whose saved ticket is gone, so
// the two cases share one text.
const std::string no_settings =
    "Save Print Settings for this preset before previewing or printing.";

// GoogleTest builds a new fixture for each test, so every test has its own host and data folder
// and the count of written files starts at zero.
class ArtworkSourcePrepare : public ::testing::Test {
  protected:
    std::filesystem::path sized_folder() const { return host.data() / "sized-artwork"; }

    // Counts the entries directly inside the output folder. A missing folder counts as zero,
    // because a refused call need not have created it, and a directory_iterator on a missing
    // folder would throw.
    std::size_t files_written() const {
        std::error_code ignored;
        if (!std::filesystem::exists(sized_folder(), ignored))
            return 0;
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(sized_folder()),
                          std::filesystem::directory_iterator()));
    }

    // Hands back the raw answer, so the same helper serves refusals, read with error_of, and
    // results, read with expect_page.
    json prepare(const json& arguments) { return host.ask("artwork_source_prepare", arguments); }

    // The one page of a successful answer.
    static json first_page(const json& answer) {
        return answer.at("ok").at("document").at("pages").at(0);
    }

    // Compares the page size that the command reports, not the file it wrote. The fatal check on
    // the first line leaves only this helper and not the calling test, and it keeps first_page
    // from throwing on an answer without "ok".
    static void expect_page(const json& answer, double width_mm, double height_mm) {
        ASSERT_EQ(error_of(answer), "");
        const json page = first_page(answer);
        EXPECT_NEAR(page.at("widthMm").get<double>(), width_mm, tolerance_mm);
        EXPECT_NEAR(page.at("heightMm").get<double>(), height_mm, tolerance_mm);
    }

    SizingHost host;
    // Declared after host because its initialiser writes through host, and members are initialised
    // in the order of their declaration.
    const std::filesystem::path letter =
        host.artwork("letter.pdf", sizing_commands_test::letter_pdf());
};

// The mode is matched exactly: other capitals, a trailing space and the empty string are all
// refused, as is an unknown word.
TEST_F(ArtworkSourcePrepare, RefusesAnyOtherModeBeforeLookingAtTheFile) {
    // A relative path would be refused by the file check; the mode is refused first.
    for (const char* mode : {"Paper", "PRINTABLE", "Width", "fit", "", "width "}) {
        SCOPED_TRACE(mode);
        // The preset and the width are both supplied, so neither can be the cause of the refusal.
        EXPECT_EQ(error_of(prepare({{"filePath", "letter.pdf"},
                                    {"presetId", "photo-paper"},
                                    {"mode", mode},
                                    {"widthMm", 100}})),
                  mode_refused);
    }
    // The counterpart: with a valid mode the same relative path does reach the file check and is
    // refused there. Without it the loop above would not prove which check comes first.
    EXPECT_EQ(error_of(prepare({{"filePath", "letter.pdf"}, {"mode", "width"}, {"widthMm", 100}})),
              "Choose a local PDF, PNG or JPEG file using Browse.");
    EXPECT_EQ(files_written(), 0u);
}

TEST_F(ArtworkSourcePrepare, WidthModeRefusesAMissingOrOutOfRangeWidth) {
    // Twenty times as tall as it is wide, so a width inside the permitted range can still lead to
    // a height outside it.
    const auto tall = host.artwork("banner.pdf", sizing_test::page_pdf("/MediaBox [0 0 100 2000]"));
    struct Case {
        const char* name;
        json arguments;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"no width", {{"filePath", letter.string()}, {"mode", "width"}}, "Choose the width of the whole sheet."},
        {"null width", {{"filePath", letter.string()}, {"mode", "width"}, {"widthMm", nullptr}}, "Choose the width of the whole sheet."},
        {"half a millimetre", {{"filePath", letter.string()}, {"mode", "width"}, {"widthMm", 0.5}}, "Enter a sheet size between 1 and 2000 mm."},
        {"2500 mm", {{"filePath", letter.string()}, {"mode", "width"}, {"widthMm", 2500}}, "Enter a sheet size between 1 and 2000 mm."},
        // 200 mm wide makes the banner 4000 mm tall.
        {"too tall", {{"filePath", tall.string()}, {"mode", "width"}, {"widthMm", 200}}, "The requested sheet exceeds 2000 mm. Check its width and proportions."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An explicit null has to be refused with the same text as an absent width. The range is
        // checked on the requested width and again on the height that follows from it.
        EXPECT_EQ(error_of(prepare(c.arguments)), c.error);
    }
    EXPECT_EQ(files_written(), 0u);
}

TEST_F(ArtworkSourcePrepare, WidthModeWritesANewPdfNamedAfterTheSource) {
    // The name holds a two-byte UTF-8 letter, a space and parentheses. The answer must return it
    // unchanged as originalName, while the written file keeps only the ASCII letters and digits of
    // the stem: "Cafposter1".
    const auto source =
        host.artwork("Caf\xC3\xA9 poster (1).pdf", sizing_commands_test::letter_pdf());
    const json arguments{{"filePath", source.string()}, {"mode", "width"}, {"widthMm", 100}};
    const json first = prepare(arguments);
    // The height follows the proportions of the page: 100 × 792 / 612 = 129.41 mm.
    expect_page(first, 100, 129.41);
    EXPECT_EQ(first.at("ok").at("originalName"), "Caf\xC3\xA9 poster (1).pdf");
    EXPECT_EQ(first.at("ok").at("document").at("pageCount"), 1);

    const std::filesystem::path written = first.at("ok").at("path").get<std::string>();
    // The answered path is compared with the resolved folder, since the data folder may be reached
    // through a symbolic link. canonical throws on a missing path, so this can only come after the
    // first preparation has created the folder.
    EXPECT_EQ(written.parent_path(), std::filesystem::canonical(sized_folder()));
    EXPECT_TRUE(std::regex_match(written.filename().string(),
                                 std::regex("Cafposter1-sized-source-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+"
                                            "\\.pdf")))
        << written;
    // 100 mm wide, in points.
    double width_pt = 0, height_pt = 0;
    // Reads the size back from the written file, independently of the answer. Both numbers must
    // parse, or the comparisons below would run on the zeros set above.
    ASSERT_EQ(std::sscanf(sizing_test::pdfinfo_page_size(written).c_str(), "%lf x %lf pts",
                          &width_pt, &height_pt),
              2);
    // 100 / 25.4 × 72 = 283.46 points, and 283.46 × 792 / 612 = 366.84 points.
    EXPECT_NEAR(width_pt, 283.46, 0.01);
    EXPECT_NEAR(height_pt, 366.84, 0.01);

    // Every call writes a file of its own; none is replaced.
    const json second = prepare(arguments);
    ASSERT_EQ(error_of(second), "");
    EXPECT_NE(second.at("ok").at("path"), first.at("ok").at("path"));
    EXPECT_TRUE(std::filesystem::is_regular_file(written));
    EXPECT_EQ(files_written(), 2u);
}

// Either the broken state or the unknown preset would make the other two modes refuse. A correct
// size here shows that this mode consults neither: 50 × 792 / 612 is about 64.70 mm.
TEST_F(ArtworkSourcePrepare, WidthModeReadsNeitherTheSavedStateNorThePreset) {
    host.damage_saved_state();
    expect_page(prepare({{"filePath", letter.string()},
                         {"presetId", "no-such-preset"},
                         {"mode", "width"},
                         {"widthMm", 50}}),
                50, 64.70);
}

TEST_F(ArtworkSourcePrepare, PaperAndPrintableNeedAPresetOnceTheSavedStateIsRead) {
    for (const char* mode : {"paper", "printable"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(error_of(prepare({{"filePath", letter.string()}, {"mode", mode}})), no_preset);
        EXPECT_EQ(error_of(prepare(
                      {{"filePath", letter.string()}, {"presetId", nullptr}, {"mode", mode}})),
                  no_preset);
    }
    // Damaged only after the loop, which needs a readable state to get as far as the preset
    // message. The call below still has no preset, yet the unreadable state is what it reports, so
    // the state is read before the preset is asked for.
    host.damage_saved_state();
    const std::string unreadable =
        error_of(prepare({{"filePath", letter.string()}, {"mode", "paper"}}));
    EXPECT_EQ(unreadable.rfind("Saved presets could not be read. The original file has been "
                               "preserved: ",
                               0),
              0u)
        << unreadable;
    EXPECT_EQ(files_written(), 0u);
}

// Both modes must give the same refusal for each preset. "../photo-paper" is refused for its form,
// before it could count as unknown, and an identifier that starts with "caldraft-" gets the
// refusal of a lost draft rather than that of a lost preset.
TEST_F(ArtworkSourcePrepare, RefusesAPresetThatCannotSize) {
    struct Case {
        const char* preset;
        std::string error;
    };
    // clang-format off
    const Case cases[] = {
        {"no-such-preset", "That preset no longer exists. Choose or create a preset."},
        {"../photo-paper", "Invalid preset identifier."},
        {"photo-unconfigured", no_settings},
        {"photo-ticket-lost", no_settings},
        {"uninstalled-printer", "The printer saved in this preset is no longer installed. Choose a printer and save its " "print settings again."},
        {"caldraft-never-started", "The calibration draft is no longer available. Start again."},
    };
    // clang-format on
    for (const char* mode : {"paper", "printable"}) {
        for (const Case& c : cases) {
            // Names mode and preset together, since the same case runs once in each mode.
            SCOPED_TRACE(std::string(mode) + " " + c.preset);
            EXPECT_EQ(error_of(prepare(
                          {{"filePath", letter.string()}, {"presetId", c.preset}, {"mode", mode}})),
                      c.error);
        }
    }
    EXPECT_EQ(files_written(), 0u);
}

// The photo printer's paper is 6 × 8 in (152.4 × 203.2 mm): the Letter page is fitted to its
// width.
TEST_F(ArtworkSourcePrepare, PaperModeFitsThePageToThePresetsPaper) {
    // The width of 20 mm is there to be ignored: paper mode takes its size from the preset alone.
    const json answer = prepare({{"filePath", letter.string()},
                                 {"presetId", "photo-paper"},
                                 {"mode", "paper"},
                                 {"widthMm", 20}});
    // 152.4 × 792 / 612 = 197.22 mm, which is below the 203.2 mm of the paper, so the width is the
    // limit.
    expect_page(answer, 152.4, 197.22);
    EXPECT_EQ(answer.at("ok").at("originalName"), "letter.pdf");
}

// At 50 % and shifted 10 mm across and 4 mm along, the design may cover, per axis, twice the
// smaller distance from the shifted centre to the printable edges (3.175 mm margins at 600 dpi),
// less 0.02 mm, doubled for the scale: 252.06 × 377.66 mm. The preset's own ICC profile is not
// installed; the sizing uses the printer's colour handling and does not need it.
TEST_F(ArtworkSourcePrepare, PrintableModeUsesTheScaleAndOffsetsButNotTheColourSettings) {
    // Across: 76.2 − 3.175 − 10 = 63.025 mm from the shifted centre to the nearer edge, twice that
    // is 126.05, less 0.02 is 126.03, and at 50 % that allows 252.06 mm. The Letter page then
    // needs 252.06 × 792 / 612 = 326.19 mm along, which fits into 377.66, so the width decides
    // again.
    expect_page(prepare({{"filePath", letter.string()},
                         {"presetId", "photo-calibrated"},
                         {"mode", "printable"}}),
                252.06, 326.19);
}

TEST_F(ArtworkSourcePrepare, ACalibrationDraftSizesLikeASavedPreset) {
    // The leading colons are needed: inside this namespace the plain name json is the nlohmann
    // type, not the project's own namespace. CORVANTA_SOURCE_DIR must be set, because the result
    // of getenv goes straight into a path.
    auto saved = ::json::from_text<state::SavedState>(
        testing_support::read_file(std::filesystem::path(std::getenv("CORVANTA_SOURCE_DIR")) /
                                   "tests/artwork/fixtures/state-v1-sizing-presets.json"));
    ASSERT_TRUE(saved) << saved.error();
    state::StoredPreset draft = saved->presets.at(0);
    // Only the identifier changes; the settings stay those of the first preset in the fixture. The
    // file below carries the same identifier as its name, and the test adds the draft nowhere
    // else.
    draft.preset.id = "caldraft-sizing";
    testing_support::write_file(host.data() / "calibration-drafts" / "caldraft-sizing.json",
                                ::json::to_compact(draft));
    expect_page(
        prepare(
            {{"filePath", letter.string()}, {"presetId", "caldraft-sizing"}, {"mode", "paper"}}),
        152.4, 197.22);
}

}  // namespace
