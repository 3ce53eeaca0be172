// booth_template_exchange through the test host with the real helper and scripted dialogs: a
// template exported and imported again comes back with a fresh id, its images in the new work
// folder, and passes the library rules; the refusals and hostile packages change nothing of the
// library.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "booth/library.hpp"
#include "booth/support_library.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;
using testing_support::write_file;

// A 40 by 30 picture with all four channels, alpha included, at one value. Different shades give
// different files, so a test can tell which image ended up where.
std::string png_bytes(std::uint8_t shade) {
    std::vector<std::uint8_t> bgra(40 * 30 * 4, shade);
    const auto png = platform::png_encode_bgra(bgra, 40, 30, {}).value();
    return std::string(png.begin(), png.end());
}

// The kind is compared as a std::string because comparing two char pointers would compare
// addresses. A pick_file answer carries "paths", a save_file answer a single "path".
Json dialog(const char* kind, const std::filesystem::path& path) {
    return kind == std::string("pick_file") ? Json{{"kind", kind}, {"paths", {path.string()}}}
                                            : Json{{"kind", kind}, {"path", path.string()}};
}

// With the error code, a store that does not exist yet counts as no work folders instead of
// throwing.
std::vector<std::filesystem::path> work_folders(const std::filesystem::path& data) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(data / "booth-photos", error)) {
        if (entry.path().filename().string().starts_with("template-"))
            folders.push_back(entry.path());
    }
    return folders;
}

TEST(TemplateExchange, AnExportedTemplateImportsWithAFreshIdAndItsImages) {
    testing_support::TempFolder places;
    const auto saved = places / "strip.json";
    // Dialogs use up these answers in order: the export, the first import, the cancelled import,
    // then the four packages. A refused call that opened a dialog would shift all later answers,
    // so the order of the calls below must match.
    std::vector<std::string> answers{dialog("save_file", saved).dump(),
                                     dialog("pick_file", saved).dump(),
                                     R"({"kind":"pick_file","cancel":true})"};
    for (const char* name : {"traversal.json", "not-image.json", "deep.json", "large.json"})
        answers.push_back(dialog("pick_file", places / name).dump());
    testing_support::HostSession session({.dialog_answers = answers, .seed = {}});
    const auto store = session.data() / "booth-photos";
    write_file(store / "assets" / "background.png", png_bytes(200));
    write_file(store / "assets" / "logo.png", png_bytes(20));
    write_file(session.data() / "event-library.json", "{}");

    Json page_template = booth_test::valid_library()["templates"][0];
    // The fixture's image paths point nowhere, so they are replaced by files inside the store,
    // where export accepts them.
    page_template["backgroundPath"] = (store / "assets" / "background.png").string();
    page_template["layers"][1]["assetPath"] = (store / "assets" / "logo.png").string();
    const auto call = [&session](const Json& arguments) {
        return booth_test::answer_of(
            session.host(), booth_test::request_line("booth_template_exchange", arguments));
    };

    EXPECT_EQ(call({{"action", "export"}, {"template", page_template}}),
              Json({{"ok", {{"path", saved.string()}}}}));
    const Json package = Json::parse(read_file(saved));
    EXPECT_EQ(package["format"], "corvanta-template");
    // One asset for the background and one for the logo layer.
    EXPECT_EQ(package["assets"].size(), 2u);

    const Json imported = call({{"action", "import"}});
    ASSERT_TRUE(imported.contains("ok")) << imported.dump();
    const Json& copy = imported["ok"];
    EXPECT_TRUE(std::regex_match(copy["id"].get<std::string>(),
                                 std::regex("template-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+")));
    EXPECT_NE(copy["id"], page_template["id"]);
    const std::filesystem::path background = copy["backgroundPath"].get<std::string>();
    const std::filesystem::path logo = copy["layers"][1]["assetPath"].get<std::string>();
    // Both images share one folder, and that folder lies directly in the store.
    EXPECT_EQ(background.parent_path(), logo.parent_path());
    EXPECT_EQ(background.parent_path().parent_path(), store);
    EXPECT_TRUE(read_file(background) == png_bytes(200));
    EXPECT_TRUE(read_file(logo) == png_bytes(20));
    // Only the id and the two image paths may differ. Comparing the whole object shows that the
    // rest survives the round trip, unknown keys such as "tilt" included.
    Json expected = page_template;
    expected["id"] = copy["id"];
    expected["backgroundPath"] = copy["backgroundPath"];
    expected["layers"][1]["assetPath"] = copy["layers"][1]["assetPath"];
    EXPECT_EQ(copy, expected);
    Json library = booth_test::valid_library();
    // The copy takes the place of "strip", so both events, which named "strip", have to be pointed
    // at the new id before the rules are checked.
    library["templates"][0] = copy;
    library["events"][0]["settings"]["boothTemplateId"] = copy["id"];
    library["events"][1]["settings"]["boothTemplateId"] = copy["id"];
    const Status rules = booth::validate_library(library);
    EXPECT_TRUE(rules) << rules.error();

    // Counted here because refused calls can leave work folders too: the cancelled import adds
    // one, and the two invalid calls after it add one more between them.
    const std::size_t folders = work_folders(session.data()).size();
    EXPECT_EQ(call({{"action", "import"}}), Json({{"error", "Import cancelled."}}));
    EXPECT_EQ(work_folders(session.data()).size(), folders + 1);
    EXPECT_EQ(call({{"action", "Export"}}), Json({{"error", "Invalid template operation"}}));
    EXPECT_EQ(call({{"action", "export"}, {"template", nullptr}}),
              Json({{"error", "Choose a template"}}));
    EXPECT_EQ(work_folders(session.data()).size(), folders + 2);
    Json outside = page_template;
    // This file exists, so the refusal is about where it lies and not about a missing file.
    outside["backgroundPath"] = saved.string();
    EXPECT_EQ(call({{"action", "export"}, {"template", outside}}),
              Json({{"error", "Template asset is outside application storage"}}));
    Json gone = page_template;
    // The opposite case: the path is inside the store but no file is there, so the system's own
    // text comes back.
    gone["layers"][1]["assetPath"] = (store / "assets" / "gone.png").string();
    EXPECT_EQ(call({{"action", "export"}, {"template", gone}}),
              Json({{"error", "No such file or directory (os error 2)"}}));

    // Hostile packages: each answers one error and writes nothing outside its work folder.
    Json traversal = package;
    // The asset's name and the reference to it change together, so the package still fits together
    // and only the path in it is unusual.
    traversal["assets"][0]["name"] = "../../escaped.png";
    traversal["template"]["backgroundPath"] = "../../escaped.png";
    write_file(places / "traversal.json", traversal.dump());
    Json not_image = package;
    // Everything else in the package stays valid, so the refusal can only come from the image
    // data.
    not_image["assets"][0]["data"] = "aGVsbG8=";
    write_file(places / "not-image.json", not_image.dump());
    // Only 200,000 bytes, so it is the nesting depth that is tried here and not the size limit.
    write_file(places / "deep.json", std::string(100'000, '[') + std::string(100'000, ']'));
    // 101 MiB, or 105,906,176 bytes. Blanks are no template either, so getting the size message
    // shows that size is judged before content.
    write_file(places / "large.json", std::string(101 * 1024 * 1024, ' '));
    // In the same order as the pick_file answers above. The first package is expected to import,
    // the other three to be refused.
    const std::vector<std::string> messages{"", "Template images must be pictures",
                                            "Not a CORVANTA template",
                                            "Template file is too large"};
    for (const std::string& message : messages) {
        const Json answer = call({{"action", "import"}});
        if (message.empty()) {
            // The package's own names never become paths: the image is stored under a name of
            // the helper's own.
            ASSERT_TRUE(answer.contains("ok")) << answer.dump();
            EXPECT_EQ(
                std::filesystem::path(answer["ok"]["backgroundPath"].get<std::string>()).filename(),
                "asset-1.png");
        } else {
            EXPECT_EQ(answer, Json({{"error", message}}));
        }
    }
    // A work folder lies one level below the store, so "../../escaped.png" taken from it would
    // land in the data folder. The next check covers a climb of one level.
    EXPECT_FALSE(std::filesystem::exists(session.data() / "escaped.png"));
    EXPECT_FALSE(std::filesystem::exists(store / "escaped.png"));
    EXPECT_EQ(read_file(session.data() / "event-library.json"), "{}");
}

}  // namespace
