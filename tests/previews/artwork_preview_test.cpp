// render_artwork_preview through the test host against the test printers: one checked PNG of the
// sheet for the first page, measurements of every page, and no file left in "previews".
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "native/records/validate_thumbnail_png.hpp"
#include "support/manual_session.hpp"

namespace {

using manual::Json;

constexpr const char* settings_ok =
    R"({"kind": "print_settings", "ok": true, "options": {"media": "na_index-4x6-ext_6x8in"}})";

// Reads four bytes, most significant first: 00 00 04 B0 gives 1200. The first three are widened
// before the shift, because a byte of 0x80 or more shifted by 24 as an int would reach the sign
// bit. The caller must make sure that at + 3 is within the vector.
std::uint32_t big_endian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// A folder that does not exist counts as empty, since directory_iterator would throw on it. "No
// file left" therefore holds whether or not the folder was ever created.
std::size_t files_in(const std::filesystem::path& folder) {
    if (!std::filesystem::exists(folder))
        return 0;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

class ArtworkPreview : public testing::Test {
  protected:
    Json render(const std::string& preset_id, const std::filesystem::path& file) {
        return session.call("render_artwork_preview",
                            {{"filePath", file.string()}, {"presetId", preset_id}});
    }
    // Creating a preset is not enough to preview with it: open_print_settings must follow, or the
    // command refuses with the "Save Print Settings" text that the refusal test expects for its
    // unset preset.
    std::string saved_preset() {
        const std::string id = session.new_preset("Photo", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", id}});
        return id;
    }

    // Must stay declared before pdf, whose initializer asks the session for its home folder;
    // members are initialized in declaration order.
    manual::Session session{{settings_ok}};
    std::filesystem::path pdf = session.home() / "artwork.pdf";
};

TEST_F(ArtworkPreview, OnePictureOfTheSheetForTwelvePagesAndNoFileLeft) {
    manual::write_pdf(pdf, 12, 100, 150);
    const std::string id = saved_preset();

    const Json answer = render(id, pdf);

    // An assertion, because the lines below reach into "ok". The dump is cut to 500 characters
    // since an answer can carry a whole picture as a list of numbers.
    ASSERT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 500);
    const std::vector<std::uint8_t> png = answer["ok"].at("png");
    EXPECT_TRUE(native::validate_thumbnail_png(png));
    // The two reads below touch bytes 16 to 23, so a shorter answer has to end the test here.
    ASSERT_GT(png.size(), 24u);
    // A PNG opens with an 8-byte signature and the 8-byte length and type of its IHDR chunk, which
    // puts the width at offset 16 and the height at 20.
    const std::uint32_t width = big_endian(png, 16);
    const std::uint32_t height = big_endian(png, 20);
    EXPECT_EQ(std::max(width, height), 1200u) << width << " x " << height;
    EXPECT_EQ(answer["ok"].at("document").at("pageCount"), 12);
    EXPECT_EQ(answer["ok"].at("document").at("pages").size(), 12u);
    EXPECT_EQ(files_in(session.data() / "previews"), 0u);
}

// Answers are written from their records: keys in the records' declared order, not sorted.
TEST_F(ArtworkPreview, AnswersKeepTheirRecordsFieldOrder) {
    manual::write_pdf(pdf, 1, 100, 150);
    const std::string id = saved_preset();

    const std::string preview = session.answer_line("render_artwork_preview",
                                                    {{"filePath", pdf.string()}, {"presetId", id}});
    // Key order is a property of the text, so the raw answer line is compared instead of a parsed
    // value. The four numbers are the first bytes of the PNG signature.
    EXPECT_TRUE(preview.starts_with(R"({"ok":{"png":[137,80,78,71,)")) << preview.substr(0, 80);
    EXPECT_NE(preview.find(R"(],"document":{)"), std::string::npos);

    const std::string printers = session.answer_line("get_printers", Json::object());
    EXPECT_TRUE(std::regex_search(
        printers, std::regex(R"(^\{"ok":\[\{"id":"win-[0-9a-f]{64}","name":"[^"]+",)"
                             R"("state":"[a-z]+","reasons":\[)")))
        << printers;
}

// Each row has one thing wrong: a relative path with a ready preset, a preset without settings, or
// a malformed identifier. The empty folder at the end shows that none of them left a preview
// behind.
TEST_F(ArtworkPreview, RefusalsComeBeforeAnythingIsRendered) {
    manual::write_pdf(pdf, 1, 100, 150);
    const std::string unset = session.new_preset("Unset", "photo").at("id");
    const std::string saved = saved_preset();
    // clang-format off
    const struct {
        std::string preset;
        std::filesystem::path file;
        std::string text;
    } rows[] = {
        {saved, "artwork.pdf", "Choose a local PDF, PNG or JPEG file using Browse."},
        {unset, pdf, "Save Print Settings for this preset before previewing or printing."},
        {"a b", pdf, "Invalid preset identifier."},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(render(row.preset, row.file), (Json{{"error", row.text}})) << row.text;
    EXPECT_EQ(files_in(session.data() / "previews"), 0u);
}

}  // namespace
