// What each engine operation answers when it succeeds, and the files it leaves behind.
#include <string>

#include "engine_fixture.hpp"
#include "native/records/validate_thumbnail_png.hpp"
#include "platform/png_codec.hpp"
#include "solid_pdf.hpp"
#include "windows_print/color_transform.hpp"

namespace {

// Comparing the complete list of names catches a surplus key as well as a missing one.
std::vector<std::string> keys(const json::Tree& reply) {
    std::vector<std::string> names;
    for (const auto& [key, value] : reply.items())
        names.push_back(key);
    return names;
}

// An unreadable header is recorded as a failure and gives 0 × 0, so the caller can carry on and
// its size comparison fails too.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::filesystem::path& png) {
    const auto header = platform::png_header(png);
    EXPECT_TRUE(header) << header.error();
    return header ? std::pair{header->width, header->height} : std::pair{0u, 0u};
}

class EngineOperations : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The pages differ in size and colour, 100 × 150 mm and 90 × 60 mm, so a result shows
        // which page it came from.
        solid_pdf::write(pdf, {{100, 150, 220, 30, 30}, {90, 60, 30, 30, 220}});
        request = request_for(test_printers::photo, pdf);
    }

    const std::filesystem::path pdf = folder / "pages.pdf";
    native::HelperRequest request;
};

// No ticket is saved here, so the request names a file that does not exist. Print, preview and
// thumbnail refuse such a request, while inspect falls back to the printer's defaults.
TEST_F(EngineOperations, InspectWithoutSavedSettingsMeasuresOnThePrintersDefaults) {
    const auto reply = run("inspect", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(keys(*reply), (std::vector<std::string>{"document", "ok"}));
    const auto& document = (*reply)["document"];
    EXPECT_EQ(document["pageCount"], 2);
    EXPECT_EQ(document["fits"], true);
    EXPECT_EQ(document["colorManagement"], std::string(native::color_management_printer));
}

TEST_F(EngineOperations, ApplicationColourNamesItsConversionInTheDocument) {
    request.color_management.mode = color::ColorMode::Application;
    // Application colour needs a profile that can be opened; with the mode alone the request would
    // end in "ICC profile missing."
    request.color_management.profile_path = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    const auto reply = run("inspect", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ((*reply)["document"]["colorManagement"],
              std::string(native::color_management_application));
}

TEST_F(EngineOperations, PreviewWritesASheetSizedPdfOfEveryPage) {
    save_ticket(request);
    request.output_path = (folder / "preview.pdf").string();
    const auto reply = run("preview", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(keys(*reply), (std::vector<std::string>{"document", "ok", "outputPath"}));
    EXPECT_EQ((*reply)["outputPath"], *request.output_path);
    // With position 0, rfind can match at the very start only, so this is a prefix test that does
    // not search the rest of the file.
    EXPECT_EQ(testing_support::read_file(*request.output_path)
                  .rfind("%PDF-1.7\n%CORVANTA Windows preview\n", 0),
              0u);
    const auto sizes = received::page_sizes(*request.output_path);
    ASSERT_EQ(sizes.size(), 2u);
    // The sheet is 6 × 8 in, which is 6 × 72 = 432 by 8 × 72 = 576 points. The second page is
    // checked because its artwork is wider than high, so a sheet taken from the artwork would have
    // another shape.
    EXPECT_NEAR(sizes[1].width_pt, 432, 0.01);
    EXPECT_NEAR(sizes[1].height_pt, 576, 0.01);
}

TEST_F(EngineOperations, ThumbnailWritesTheFirstPageOnItsSheetAsPng) {
    save_ticket(request);
    request.output_path = (folder / "thumbnail.png").string();
    const auto reply = run("thumbnail", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(keys(*reply), (std::vector<std::string>{"document", "ok", "outputPath"}));
    const auto bytes = testing_support::read_file(*request.output_path);
    // The validator wants unsigned bytes while the file was read into a string, hence the cast
    // over the same memory.
    EXPECT_TRUE(native::validate_thumbnail_png(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    // The longer side gets 1200 pixels, so 8 in give 150 pixels per inch and 6 in give 900.
    EXPECT_EQ(png_size(*request.output_path), (std::pair{900u, 1200u}));  // the 6 × 8 in sheet
}

TEST_F(EngineOperations, SheetThumbnailNeedsNoPrinterAndUsesTheFirstPagesSize) {
    // The request the sheet-thumbnail cache sends.
    native::HelperRequest sheet;
    sheet.file_path = pdf.string();
    sheet.printer_name = "Source sheet";
    sheet.printer_id = "";
    // Nothing is ever written to this path, so the operation has to succeed without a ticket.
    sheet.snapshot_path = (folder / "unused-history-settings").string();
    // Zero copies would make a print fail; this operation does not mind.
    sheet.copies = 0;
    sheet.output_path = (folder / "sheet.png").string();
    const auto reply = run("sheet-thumbnail", sheet);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(keys(*reply), (std::vector<std::string>{"document", "ok", "outputPath"}));
    const auto& document = (*reply)["document"];
    EXPECT_EQ(document["fits"], true);
    EXPECT_EQ(document["requiresClipping"], false);
    const auto bytes = testing_support::read_file(*sheet.output_path);
    EXPECT_TRUE(native::validate_thumbnail_png(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    // 1200 pixels for 150 mm are 8 per millimetre, so the 100 mm side gets 800.
    EXPECT_EQ(png_size(*sheet.output_path), (std::pair{800u, 1200u}));  // 100 × 150 mm
    // The page fills its own sheet.
    auto picture = received::read_png(*sheet.output_path);
    // This is the centre of the picture. The first page's colour was given as 220, 30, 30, and its
    // first component is found at index 2, so the components are stored in reverse. The second
    // page would give about 30 here, far outside the tolerance of 10.
    const std::uint8_t* middle = picture.at(400, 600);
    EXPECT_NEAR(middle[2], 220, 10);
    // A border left around the artwork would show up this close to the corner.
    const std::uint8_t* corner = picture.at(3, 3);
    EXPECT_NEAR(corner[2], 220, 10);
}

TEST_F(EngineOperations, SettingsRunsTheDriversDialog) {
    // The answer has to be queued before the call, because the dialog is asked while run is
    // working. Cancelling counts as a success that is marked as cancelled.
    dialog->answers.push_back(scripted::cancel());
    const auto reply = run("settings", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(json::dump_compact(*reply), R"({"cancelled":true,"ok":true})");
    ASSERT_EQ(dialog->asked.size(), 1u);
    EXPECT_EQ(dialog->asked[0].printer, test_printers::photo);
}

TEST_F(EngineOperations, ProfilePathsGiveTheStandardSrgbProfile) {
    const auto reply = windows_print::run(services, "", "profile-paths", json::Tree::object());
    ASSERT_TRUE(reply) << reply.error();
    const auto srgb = windows_print::srgb_profile();
    ASSERT_TRUE(srgb);
    // The path is put into the expected JSON as it stands, which holds while it has no characters
    // that JSON escapes.
    EXPECT_EQ(json::dump_compact(*reply),
              R"({"ok":true,"profilePaths":[")" + srgb->string() + R"("]})");
}

TEST_F(EngineOperations, InspectProfileTellsWhetherAProfileCanBeTheDestination) {
    const std::string srgb = testing_support::read_file(windows_print::srgb_profile().value());
    // Overwrites bytes in a copy of the sRGB profile without changing its length, so the offsets
    // stored in it stay valid. An empty string leaves the copy as it was, which gives the plain
    // display profile.
    const auto patched = [&](std::string name, std::size_t at, std::string bytes) {
        std::string profile = srgb;
        profile.replace(at, bytes.size(), bytes);
        testing_support::write_file(folder / name, profile);
        return (folder / name).string();
    };
    struct Case {
        std::string path;
        std::string answer;
    };
    // The offsets are those of the ICC header: 12 is the device class, 16 the colour space and 128
    // the number of tags. Setting that number to zero leaves a header that can still be read and
    // reported, but a profile that cannot serve as a destination. The padded colour space is
    // reported as RGB after trimming and is refused all the same.
    const Case cases[] = {
        {patched("display.icc", 0, ""),
         R"({"name":"display.icc","colorSpace":"RGB","deviceClass":"mntr","usableForPrinting":true,"incompatibilityReason":null})"},
        {patched("printer.icc", 12, "prtr"),
         R"({"name":"printer.icc","colorSpace":"RGB","deviceClass":"prtr","usableForPrinting":true,"incompatibilityReason":null})"},
        {patched("cmyk.icc", 16, "CMYK"),
         R"({"name":"cmyk.icc","colorSpace":"CMYK","deviceClass":"mntr","usableForPrinting":false,"incompatibilityReason":"Windows output conversion currently supports RGB ICC profiles only."})"},
        {patched("link.icc", 12, "link"),
         R"({"name":"link.icc","colorSpace":"RGB","deviceClass":"link","usableForPrinting":false,"incompatibilityReason":"This profile class is not an RGB conversion destination."})"},
        // The colour space is read as text with stray bytes replaced, then trimmed.
        {patched("odd-space.icc", 16, "RGB\xff"),
         R"({"name":"odd-space.icc","colorSpace":"RGB\uFFFD","deviceClass":"mntr","usableForPrinting":false,"incompatibilityReason":"Windows output conversion currently supports RGB ICC profiles only."})"},
        {patched("padded.icc", 16, " RGB"),
         R"({"name":"padded.icc","colorSpace":"RGB","deviceClass":"mntr","usableForPrinting":false,"incompatibilityReason":"Windows ICM cannot use this ICC profile as an RGB output destination."})"},
        {patched("no-tags.icc", 128, std::string(4, '\0')),
         R"({"name":"no-tags.icc","colorSpace":"RGB","deviceClass":"mntr","usableForPrinting":false,"incompatibilityReason":"Windows ICM cannot use this ICC profile as an RGB output destination."})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto reply = windows_print::run(services, "", "inspect-profile",
                                              json::Tree{{"profilePath", c.path}});
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ((*reply)["ok"], true);
        // The expected text is parsed and written out again by the same code as the reply, so its
        // spacing and its escape for the replacement character make no difference.
        EXPECT_EQ(json::dump_compact((*reply)["profile"]),
                  json::dump_compact(json::Tree::parse(c.answer)));
    }
}

TEST_F(EngineOperations, InspectProfileFailsOnlyWithoutAReadableProfile) {
    // One byte less than the 128 bytes of an ICC header.
    testing_support::write_file(folder / "short.icc", std::string(127, 'x'));
    const std::string unopenable = "Windows Color Management could not open this ICC profile.";
    // A path that is not a string, or a payload that is not an object, is answered like a missing
    // path. An absent file and a file that is too short share the other text.
    struct Case {
        json::Tree payload;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {json::Tree::object(), "ICC path missing."},
        {json::Tree{{"profilePath", 7}}, "ICC path missing."},
        {json::Tree::array(), "ICC path missing."},
        {json::Tree{{"profilePath", (folder / "absent.icc").string()}}, unopenable},
        {json::Tree{{"profilePath", (folder / "short.icc").string()}}, unopenable},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(json::dump_compact(c.payload));
        const auto reply = windows_print::run(services, "", "inspect-profile", c.payload);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.expected);
    }
}

}  // namespace
