// The real rendering helper's photo actions through the gateway: demonstration photos and pictures
// imported from disk come back as JPEGs in the work folder; a file that is no picture is refused.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "booth/helper.hpp"
#include "platform/png_codec.hpp"
#include "platform/system_resource_folder.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using json::Tree;
using namespace std::chrono_literals;

platform::Task<void> deliver(platform::Task<Result<Tree>> task,
                             std::promise<Result<Tree>>* answered) {
    answered->set_value(co_await std::move(task));
}

// A 3 × 2 BMP of 24-bit pixels, rows padded to four bytes.
std::string bmp_file() {
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    const std::string pixels(2 * 12, '\x40');
    return "BM" + le32(54 + pixels.size()) + le32(0) + le32(54) + le32(40) + le32(3) + le32(2) +
           std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(pixels.size()) + le32(2835) +
           le32(2835) + le32(0) + le32(0) + pixels;
}

class Renderer : public ::testing::Test {
  protected:
    Result<Tree> call(const std::string& action, const Tree& request) {
        std::filesystem::create_directories(folder / "work");
        std::promise<Result<Tree>> answered;
        auto answer = answered.get_future();
        runtime->spawn(deliver(
            booth::helper(*runtime, platform::resource_folder(),
                          booth::HelperCall{action, folder / "work", json::dump_compact(request)}),
            &answered));
        if (answer.wait_for(60s) != std::future_status::ready)
            throw std::runtime_error("the helper never answered");
        return answer.get();
    }
    void TearDown() override { runtime->stop(); }

    testing_support::TempFolder folder;
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
};

bool is_jpeg_in(const Tree& photo, const std::filesystem::path& work) {
    const std::filesystem::path path = photo.at("path").get<std::string>();
    return path.parent_path() == work &&
           testing_support::read_file(path).starts_with("\xff\xd8\xff");
}

TEST_F(Renderer, DemoAndImportAnswerJpegsInTheWorkFolder) {
    const Result<Tree> demo = call("demo", {{"count", 3}, {"rotation", 90}});
    ASSERT_TRUE(demo) << demo.error();
    ASSERT_EQ(demo->at("photos").size(), 3u);
    for (const Tree& photo : demo->at("photos"))
        EXPECT_TRUE(is_jpeg_in(photo, folder / "work")) << photo.dump();

    std::vector<std::uint8_t> bgra(20 * 10 * 4, 0x90);
    const auto png = platform::png_encode_bgra(bgra, 20, 10, {}).value();
    testing_support::write_file(folder / "in" / "a.png", std::string(png.begin(), png.end()));
    testing_support::write_file(folder / "in" / "b.bmp", bmp_file());
    const Result<Tree> imported =
        call("import",
             {{"paths", {(folder / "in" / "a.png").string(), (folder / "in" / "b.bmp").string()}}});
    ASSERT_TRUE(imported) << imported.error();
    ASSERT_EQ(imported->at("photos").size(), 2u);
    for (const Tree& photo : imported->at("photos"))
        EXPECT_TRUE(is_jpeg_in(photo, folder / "work")) << photo.dump();

    testing_support::write_file(folder / "in" / "notes.txt", "not a picture");
    const Result<Tree> refused =
        call("import", {{"paths", {(folder / "in" / "notes.txt").string()}}});
    EXPECT_EQ(refused ? "" : refused.error(), "Image 1 could not be read");
    EXPECT_EQ(call("demo", {{"count", 31}}).error(), "Choose 1–30 photos.");
}

TEST_F(Renderer, CompositePlacesStickersOnEachPhoto) {
    std::vector<std::uint8_t> photo(200 * 100 * 4, 0xc0);
    std::vector<std::uint8_t> sticker(16 * 16 * 4, 0x10);
    const auto photo_png = platform::png_encode_bgra(photo, 200, 100, {}).value();
    const auto sticker_png = platform::png_encode_bgra(sticker, 16, 16, {}).value();
    testing_support::write_file(folder / "in" / "photo.png",
                                std::string(photo_png.begin(), photo_png.end()));
    testing_support::write_file(folder / "in" / "sticker.png",
                                std::string(sticker_png.begin(), sticker_png.end()));
    const Tree sticker_placement = {
        {"photoIndex", 0}, {"x", 0.5},
        {"y", 0.5},        {"width", 0.2},
        {"rotation", 45},  {"assetPath", (folder / "in" / "sticker.png").string()}};
    const Result<Tree> made = call(
        "composite",
        {{"photos", {(folder / "in" / "photo.png").string()}}, {"stickers", {sticker_placement}}});
    ASSERT_TRUE(made) << made.error();
    ASSERT_EQ(made->at("photos").size(), 1u);
    const std::filesystem::path out = made->at("photos")[0].at("path").get<std::string>();
    EXPECT_EQ(out.parent_path(), folder / "work");
    EXPECT_TRUE(testing_support::read_file(out).starts_with("\x89PNG"));
}

}  // namespace
