// One preview through a temporary file: the checks of the engine's reply and its file, and the
// temporary file gone afterwards whatever happened.
#include "native/thumbnail.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "fake_engine.hpp"
#include "preview_fixtures.hpp"
#include "support/await_task.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::Bytes;
using testing_support::FakeEngine;

// Three rows of the table below expect this text: wrong bytes, a link and an oversized file. The
// message alone does not tell which check refused, so the row's name is printed with it.
constexpr std::string_view not_a_png = "The native artwork preview was not a valid PNG image.";

// Each test gets its own folder, runtime and engine. The bridge is built from runtime and engine,
// so it has to stay declared after both of them.
class Thumbnail : public testing::Test {
  protected:
    // Waits for the whole task before returning, so callers can inspect the previews folder as
    // soon as they hold the result. The engine's behaviour must be set with engine->answer
    // beforehand.
    Result<native::ArtworkPreview> make_preview() {
        native::HelperRequest request;
        request.printer_name = "photo";
        return testing_support::await_task(
            *runtime, native::thumbnail_mode(bridge, "/proc/self/exe", root.path(),
                                             std::move(request), "thumbnail"));
    }
    // Counts directory entries without following them, so a leftover symbolic link counts as one
    // too. The iterator throws when the folder does not exist, so a count of 0 also shows that the
    // folder itself was kept.
    std::size_t files_in_previews() const {
        const auto folder = root / "previews";
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    }

    testing_support::TempFolder root;
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(1, 2);
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    native::Bridge bridge{runtime, engine};
};

TEST_F(Thumbnail, AnswersThePngAndItsDocumentAndRemovesTheFile) {
    const Bytes png = testing_support::png_of_size();
    // The file name is chosen during the call, so it is captured from the request and checked
    // afterwards.
    std::string output;
    engine->answer("thumbnail", [&](const json::Tree& payload) {
        output = payload.at("outputPath").get<std::string>();
        return testing_support::write_preview(payload, png);
    });
    const auto preview = make_preview();
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(preview->png, png);
    EXPECT_EQ(preview->document.page_count, 1u);
    const std::filesystem::path written(output);
    EXPECT_EQ(written.parent_path(), root / "previews");
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(written.filename().string().rfind("thumbnail-", 0), 0u);
    EXPECT_EQ(written.extension(), ".png");
    EXPECT_EQ(files_in_previews(), 0u);
}

// One way for the engine to answer badly, with the exact error that make_preview must then give.
struct BadReply {
    const char* name;
    FakeEngine::Answer answer;
    std::string expected;
};

// Every answer leaves a file or a link at the requested path before its reply is refused. That is
// why an empty folder afterwards proves a removal and not merely that nothing was written.
TEST_F(Thumbnail, RefusesABadReplyAndStillRemovesTheFile) {
    const Bytes png = testing_support::png_of_size();
    const auto written = [&](const json::Tree& payload) {
        return testing_support::write_preview(payload, png);
    };
    const BadReply cases[] = {
        {"engine failure",
         [&](const json::Tree& payload) -> Result<json::Tree> {
             // The file is written before the failure is reported, so this path has something to
             // clean up as well.
             EXPECT_TRUE(written(payload));
             return fail("The saved printer settings are damaged.");
         },
         "The saved printer settings are damaged."},
        {"another output path",
         [&](const json::Tree& payload) -> Result<json::Tree> {
             json::Tree reply = *written(payload);
             // Only the reply names other.png; the picture itself lies at the path that was asked
             // for.
             reply["outputPath"] = (root / "previews" / "other.png").string();
             return reply;
         },
         "The native artwork preview returned an unexpected output path."},
        {"no output path",
         [&](const json::Tree& payload) -> Result<json::Tree> {
             json::Tree reply = *written(payload);
             reply.erase("outputPath");
             return reply;
         },
         "The native artwork preview returned an unexpected output path."},
        {"no document",
         [&](const json::Tree& payload) -> Result<json::Tree> {
             json::Tree reply = *written(payload);
             reply.erase("document");
             return reply;
         },
         "The native print component did not return document measurements."},
        {"not a PNG",
         [&](const json::Tree& payload) {
             // Path and document are right here, so the refusal can come only from the bytes.
             return testing_support::write_preview(payload, Bytes{'G', 'I', 'F', '8'});
         },
         std::string(not_a_png)},
        {"a link in its place",
         [&](const json::Tree& payload) -> Result<json::Tree> {
             const auto output = payload.at("outputPath").get<std::string>();
             const auto target = root / "elsewhere.png";
             testing_support::write_bytes(target, png);
             // The target is a valid PNG outside the previews folder. Following the link would
             // yield a good picture, so the refusal shows that the link itself is judged.
             std::filesystem::create_symlink(target, output);
             return json::Tree{{"ok", true},
                               {"document", json::to_tree(testing_support::one_page_document())},
                               {"outputPath", output}};
         },
         std::string(not_a_png)},
        {"one byte above 8 MiB",
         [&](const json::Tree& payload) {
             // 8 << 20 is 8,388,608 bytes, so this picture has 8,388,609.
             return testing_support::write_preview(payload,
                                                   testing_support::png_of_size((8 << 20) + 1));
         },
         std::string(not_a_png)},
    };
    for (const BadReply& each : cases) {
        // The engine is shared by all rows, and each row sets its own answer before the call.
        engine->answer("thumbnail", each.answer);
        const auto preview = make_preview();
        ASSERT_FALSE(preview) << each.name;
        EXPECT_EQ(preview.error(), each.expected) << each.name;
        EXPECT_EQ(files_in_previews(), 0u) << each.name;
    }
}

TEST_F(Thumbnail, AcceptsAPngOfExactlyTheLimit) {
    const Bytes png = testing_support::png_of_size(8 << 20);
    // Checks the helper first: a picture of another size would say nothing about the limit, which
    // is inclusive.
    ASSERT_EQ(png.size(), 8u << 20);
    engine->answer("thumbnail", [&](const json::Tree& payload) {
        return testing_support::write_preview(payload, png);
    });
    const auto preview = make_preview();
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(preview->png.size(), png.size());
}

TEST_F(Thumbnail, ReportsAPreviewsFolderThatCannotBeMade) {
    // A plain file already holds the folder's name, so the folder cannot be created.
    testing_support::write_file(root / "previews", "a file");
    const auto preview = make_preview();
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), "Could not prepare artwork preview: Not a directory (os error 20)");
    // The folder is prepared before the engine is asked, so a failure here must leave the engine
    // without a single call.
    EXPECT_TRUE(engine->calls().empty());
}

}  // namespace
