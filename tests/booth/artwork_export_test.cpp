// booth_export_artwork through the test host with scripted save dialogs: a byte-identical copy, and
// every refusal leaving the source, the session record and any chosen file as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;
using testing_support::write_file;

constexpr const char* kSession = "booth-18f0-export";

// One scripted answer as a single line of JSON, which suits a file that holds one answer per line.
std::string save_to(const std::filesystem::path& path) {
    return Json{{"kind", "save_file"}, {"path", path.string()}}.dump();
}

TEST(ArtworkExport, ACopyOrTheRefusalsTextAndNothingChanged) {
    testing_support::TempFolder places;
    // The length is given for the three leading bytes, and 200,000 more follow. The comparisons
    // use EXPECT_TRUE with ==, so a failure does not print the whole photo.
    const std::string photo_bytes = std::string("\xff\xd8\xff", 3) + std::string(200'000, 'p');
    const auto exported = places / "copy.jpg";
    const auto existing = places / "existing.jpg";
    write_file(existing, "keep me");
    write_file(places / "outside.pdf", "%PDF-1.7");
    std::filesystem::path photo, link_to_photo, record_file;
    std::string record;
    // In the order of the first five calls below. "PHOTO" and "LINK" stand for paths that the seed
    // fills in.
    const std::vector<std::string> dialogs{save_to(exported), "PHOTO", "LINK", save_to(existing),
                                           R"({"kind":"save_file","cancel":true})"};
    // The photo's path is known only once the data folder is: the seed writes the answers again.
    testing_support::HostSession session(
        {.dialog_answers = std::vector<std::string>{},
         .seed = [&](const std::filesystem::path& data) {
             photo = data / "booth-photos" / "capture-1" / "1.jpg";
             link_to_photo = data / "booth-photos" / "capture-1" / "same.jpg";
             write_file(photo, photo_bytes);
             // A second name for the same photo: choosing it as the target must be refused like
             // the photo's own path, or the export would write over its source.
             std::filesystem::create_symlink(photo, link_to_photo);
             write_file(data / "booth" / kSession / "strip.pdf", "%PDF-1.7 strip");
             // Each entry serves one case: the second photo names a file that does not exist, the
             // media entry has no "filePath", and the second product lies outside the data folder.
             record = Json{{"id", kSession},
                           {"photos", {photo.string(), (data / "gone.jpg").string()}},
                           {"media", {{{"kind", "gif"}}}},
                           {"products",
                            {{{"filePath", (data / "booth" / kSession / "strip.pdf").string()}},
                             {{"filePath", (places / "outside.pdf").string()}}}}}
                          .dump();
             record_file = data / "booth" / kSession / "session.json";
             write_file(record_file, record);
             std::string lines;
             for (const std::string& line : dialogs) {
                 lines += line == "PHOTO"  ? save_to(photo)
                          : line == "LINK" ? save_to(link_to_photo)
                                           : line;
                 lines += "\n";
             }
             write_file(data.parent_path() / "dialogs.jsonl", lines);
         }});
    // Returns the whole answer, so "ok" and "error" are compared in the same way.
    const auto call = [&session](const std::string& kind, std::uint64_t index,
                                 const std::string& id = kSession) {
        return booth_test::answer_of(
            session.host(),
            booth_test::request_line("booth_export_artwork",
                                     {{"sessionId", id}, {"index", index}, {"kind", kind}}));
    };
    const auto refused = [](const std::string& text) { return Json({{"error", text}}); };

    // The order of these five calls is fixed by the scripted answers: a new file, the photo
    // itself, the link to it, an existing file, and a cancelled dialog.
    EXPECT_EQ(call("photos", 0), Json({{"ok", {{"path", exported.string()}}}}));
    EXPECT_TRUE(read_file(exported) == photo_bytes);
    EXPECT_EQ(call("photos", 0), refused("Choose a location outside the original capture."));
    EXPECT_EQ(call("photos", 0), refused("Choose a location outside the original capture."));
    EXPECT_EQ(call("photos", 0),
              refused("Choose a new file name. Existing files are preserved: File exists (os error "
                      "17)"));
    EXPECT_EQ(read_file(existing), "keep me");
    EXPECT_EQ(call("products", 0), refused("Export cancelled."));

    // None of these reaches the dialog: no answers are left for one.
    const std::vector<std::pair<Json, Json>> rows{
        {call("thumbnails", 0), refused("Unknown session asset")},
        {call("photos", 2), refused("Asset unavailable")},
        {call("shares", 0), refused("Unknown session asset")},
        {call("media", 0), refused("Missing asset")},
        {call("products", 1), refused("Asset is outside application storage")},
        {call("photos", 1), refused("No such file or directory (os error 2)")},
        {call("photos", 0, "booth_x"), refused("Invalid session ID")},
        {call("photos", 0, "booth-missing"), refused("No such file or directory (os error 2)")},
    };
    // The calls were already made, in order, while `rows` was being built. This loop only
    // compares.
    for (const auto& [answer, expected] : rows)
        EXPECT_EQ(answer, expected);
    EXPECT_TRUE(read_file(photo) == photo_bytes);
    // The record is compared as text, so even rewriting it with the same values in another layout
    // would fail.
    EXPECT_EQ(read_file(record_file), record);
    // Three entries: copy.jpg, existing.jpg and outside.pdf. A partial or temporary file left by a
    // refused export would make a fourth.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(places.path()),
                            std::filesystem::directory_iterator()),
              3);
}

}  // namespace
