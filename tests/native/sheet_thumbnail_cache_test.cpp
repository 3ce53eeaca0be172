// Sheet previews cached by content: one rendering per content, what a damaged cache file answers,
// and one sheet preview at a time in the process.
#include "native/sheet_thumbnail_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "fake_engine.hpp"
#include "platform/crypto_sha256.hpp"
#include "preview_fixtures.hpp"
#include "support/await_task.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::Bytes;
using testing_support::FakeEngine;

// Need not be a complete PDF, because the fake engine never opens the file. What matters is that
// cache_file() hashes the very bytes that SetUp() writes.
constexpr std::string_view sheet_bytes = "%PDF-1.7 a sheet of the event";

// Runs the real cache against a fake engine in a temporary folder. The renders counter tells
// whether a preview came from the engine or from the cache; tests that replace the answer must
// count for themselves.
class SheetThumbnailCache : public testing::Test {
  protected:
    void SetUp() override {
        testing_support::write_file(sheet, sheet_bytes);
        engine->answer("sheet-thumbnail", [this](const json::Tree& payload) {
            ++renders;
            return testing_support::write_preview(payload, png);
        });
    }
    // Goes through the whole path of hashing, cache lookup, rendering and storing, and waits for
    // the result. The fake engine ignores the program path.
    Result<native::ArtworkPreview> preview_of(const std::filesystem::path& path) {
        return testing_support::await_task(
            *runtime, native::cached_sheet_thumbnail(bridge, "/proc/self/exe", root.path(), path));
    }
    // The name depends on the sheet's content alone, so tests can find or damage the file before
    // any preview was made.
    std::filesystem::path cache_file() const {
        return root / "sheet-thumbnails-v1" / (platform::sha256_hex(sheet_bytes) + ".json");
    }

    // Members are initialised in this order: the sheet path needs root, and the bridge needs both
    // runtime and engine, so they have to stay above their users.
    testing_support::TempFolder root;
    std::filesystem::path sheet = root / "downloads" / "sheet-1.pdf";
    Bytes png = testing_support::png_of_size();
    std::atomic<int> renders{0};
    std::shared_ptr<platform::AsyncRuntime> runtime =
        std::make_shared<platform::AsyncRuntime>(2, 4);
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    native::Bridge bridge{runtime, engine};
};

TEST_F(SheetThumbnailCache, RendersAContentOnceAndServesItByContent) {
    const auto first = preview_of(sheet);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->png, png);

    const auto copy = root / "downloads" / "renamed.pdf";
    // Same bytes under another name: a cache keyed by path would render again here.
    std::filesystem::copy_file(sheet, copy);
    const auto second = preview_of(copy);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->png, png);
    EXPECT_EQ(json::to_compact(second->document), json::to_compact(first->document));

    EXPECT_EQ(renders.load(), 1);
    // The cache file holds exactly the preview's compact JSON, which is also what the damage cases
    // below imitate.
    EXPECT_EQ(testing_support::read_file(cache_file()), json::to_compact(*first));
    // A single entry means that the copy got no file of its own and that no temporary file was
    // left beside the first.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "sheet-thumbnails-v1"),
                            std::filesystem::directory_iterator()),
              1);
    // The engine wrote its PNG to an output path that is only needed until the bytes are read;
    // nothing may pile up there.
    EXPECT_TRUE(std::filesystem::is_empty(root / "previews"));
}

TEST_F(SheetThumbnailCache, AsksTheEngineForTheSheetWithoutAPrinter) {
    ASSERT_TRUE(preview_of(sheet));
    const auto calls = engine->calls();
    ASSERT_EQ(calls.size(), 1u);
    // The whole tree is compared, so an added key fails the test as much as a changed value. Note
    // that copies is written as 0 and pngDpi as null, rather than being left out.
    json::Tree expected = {
        {"filePath", sheet.string()},
        {"printerName", "Source sheet"},
        {"printerId", ""},
        {"snapshotPath", (root / "unused-history-settings").string()},
        {"scalePercent", 100.0},
        {"offsetXMm", 0.0},
        {"offsetYMm", 0.0},
        {"pngDpi", nullptr},
        {"outputPath", calls[0].payload.at("outputPath")},
        {"acceptMarginClipping", false},
        {"allowPaperClipping", false},
        {"copies", 0},
        {"colorManagement",
         {{"mode", "printer"},
          {"profileId", nullptr},
          {"renderingIntent", "perceptual"},
          {"blackPointCompensation", false},
          {"driverColorManagementDisabled", false},
          {"profilePath", nullptr}}},
    };
    EXPECT_EQ(calls[0].payload, expected);
}

TEST_F(SheetThumbnailCache, TwoCallsForOneSheetTogetherRenderIt) {
    // The gate keeps the first rendering inside the engine for as long as the test wants. It is
    // shared because std::function needs a copyable callable and more than one call might wait on
    // it.
    std::promise<void> release;
    auto gate = release.get_future().share();
    // Replaces the answer from SetUp(). Waiting here blocks no other engine call, since the fake
    // runs its answers without holding its mutex.
    engine->answer("sheet-thumbnail", [&, gate](const json::Tree& payload) {
        ++renders;
        gate.wait();
        return testing_support::write_preview(payload, png);
    });
    auto first = testing_support::start_task(
        *runtime, native::cached_sheet_thumbnail(bridge, "/proc/self/exe", root.path(), sheet));
    // The second call may start only once the first is known to be rendering; otherwise either
    // could come first and the overlap would be left to chance.
    while (renders.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto second = testing_support::start_task(
        *runtime, native::cached_sheet_thumbnail(bridge, "/proc/self/exe", root.path(), sheet));
    // Without the lock the second call would be rendering by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(renders.load(), 1);
    release.set_value();
    const auto first_preview = testing_support::finished(first);
    const auto second_preview = testing_support::finished(second);
    ASSERT_TRUE(first_preview) << first_preview.error();
    ASSERT_TRUE(second_preview) << second_preview.error();
    EXPECT_EQ(second_preview->png, png);
    // Still one after both have finished: the second call looked into the cache after its wait and
    // found the first one's result.
    EXPECT_EQ(renders.load(), 1);
}

TEST_F(SheetThumbnailCache, ADamagedCacheFileAnswersTheSameOnEveryCall) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        std::string expected;
    };
    // The link is made before its target, which then holds the same "{}" as the first case. The
    // different message shows that the link itself is refused, whatever it points to. The last
    // case is well-formed JSON with the bytes 1, 2, 3 as image, so it passes the reading step and
    // fails at the PNG check.
    const Case cases[] = {
        {"another shape", [](const auto& path) { testing_support::write_file(path, "{}"); },
         "Cached preview is damaged."},
        {"not JSON", [](const auto& path) { testing_support::write_file(path, "{\"png\":["); },
         "Cached preview is damaged."},
        {"a folder", [](const auto& path) { std::filesystem::create_directories(path); },
         "Invalid cached preview."},
        {"a link",
         [this](const auto& path) {
             std::filesystem::create_directories(path.parent_path());
             std::filesystem::create_symlink(root / "target.json", path);
             testing_support::write_file(root / "target.json", "{}");
         },
         "Invalid cached preview."},
        {"not a PNG",
         [](const auto& path) {
             native::ArtworkPreview preview{{1, 2, 3}, testing_support::one_page_document()};
             testing_support::write_file(path, json::to_compact(preview));
         },
         "The native artwork preview was not a valid PNG image."},
    };
    for (const Case& each : cases) {
        // Clears the previous case's file, folder or link, which would stand in the way of the
        // next; remove_all() deletes a link without following it.
        std::filesystem::remove_all(root / "sheet-thumbnails-v1");
        each.damage(cache_file());
        // The second call shows that the first neither removed nor replaced the damaged file.
        for (int call = 0; call < 2; ++call) {
            const auto preview = preview_of(sheet);
            ASSERT_FALSE(preview) << each.name;
            EXPECT_EQ(preview.error(), each.expected) << each.name;
        }
    }
    // A damaged entry is reported as an error and never leads to a new rendering.
    EXPECT_EQ(renders.load(), 0);
}

TEST_F(SheetThumbnailCache, ACacheFileThatCannotBeWrittenFailsAndIsRenderedAgain) {
    // A plain file takes the place of the cache folder, so nothing can be created below it; 20 is
    // ENOTDIR on Linux.
    testing_support::write_file(root / "sheet-thumbnails-v1", "in the way");
    const auto refused = preview_of(sheet);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Could not create app storage: Not a directory (os error 20)");

    std::filesystem::remove(root / "sheet-thumbnails-v1");
    const auto rendered = preview_of(sheet);
    ASSERT_TRUE(rendered) << rendered.error();
    // The first call had already rendered when storing failed, and its preview was not kept, so
    // the second call has to render again.
    EXPECT_EQ(renders.load(), 2);
}

TEST_F(SheetThumbnailCache, AFailedRenderingCachesNothing) {
    engine->answer("sheet-thumbnail", [](const json::Tree&) -> Result<json::Tree> {
        return fail("The PDF could not be opened.");
    });
    const auto preview = preview_of(sheet);
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), "The PDF could not be opened.");
    // With no file written, a failure is not remembered, and a later call can try the engine
    // again.
    EXPECT_FALSE(std::filesystem::exists(cache_file()));
}

// The cache key is the hash of the sheet's bytes, so a sheet that cannot be read has no entry to
// look for and gets an error of its own.
TEST_F(SheetThumbnailCache, AMissingSheetCannotBeRead) {
    const auto preview = preview_of(root / "downloads" / "gone.pdf");
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error(), "Could not read the local sheet.");
}

}  // namespace
