// booth_photos, booth_video and booth_cameras through the test host: demonstration and imported
// photos from the real helper, the capture settings' checks as one table, and the camera actions
// that this system leaves to the web view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booth/support_frames.hpp"
#include "booth/support_library.hpp"
#include "platform/crypto_base64.hpp"
#include "platform/png_codec.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;

// Builds small PNG, WebP and BMP pictures in memory, imports them through scripted pick dialogs
// and checks that the answers name JPEG files in capture folders. The PhotoSettings fixture then
// fills a photo store with usable files, plus a link that leads out of it, and sends one request
// per table row. This constant marks the far end of the checks: a row that expects it has passed
// the settings checks, while another text names the check that stopped it.
constexpr const char* kRefusal =
    "This feature is not available in the Windows preview yet. Original photos are preserved "
    "locally.";

std::string png_picture() {
    // Each byte is 0x90, alpha included. 40 * 30 pixels of four bytes make 4800, and the size_t
    // operand keeps the product in that type.
    std::vector<std::uint8_t> bgra(std::size_t{40} * 30 * 4, 0x90);
    const auto png = platform::png_encode_bgra(bgra, 40, 30, {}).value();
    return std::string(png.begin(), png.end());
}

// A 1 × 1 lossless WebP.
std::string webp_picture() {
    const auto bytes =
        platform::base64_decode("UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA==").value();
    return std::string(bytes.begin(), bytes.end());
}

// A 2 × 2 BMP of 24-bit pixels, rows padded to four bytes.
std::string bmp_picture() {
    // Writes v with its lowest byte first, as BMP stores numbers: 70 becomes 46 00 00 00 in hex.
    // The braces build the string from single characters, so zero bytes are kept.
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    // Each row has 2 * 3 = 6 colour bytes and two zeros of padding, which makes 16 bytes for both
    // rows.
    const std::string pixels = std::string(6, '\x40') + std::string(2, '\0') +
                               std::string(6, '\xC0') + std::string(2, '\0');
    // The file size comes to 54 + 16 = 70 and the pixels start at offset 54. The explicit length 4
    // is needed because the literal contains zero bytes, and the string would otherwise end at the
    // first of them.
    return "BM" + le32(54 + pixels.size()) + le32(0) + le32(54) + le32(40) + le32(2) + le32(2) +
           std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(pixels.size()) + le32(2835) +
           le32(2835) + le32(0) + le32(0) + pixels;
}

bool is_jpeg_file(const std::filesystem::path& path) {
    // Looks at the first three bytes only, so it tells the file type but not whether the picture
    // decodes.
    return read_file(path).starts_with("\xFF\xD8\xFF");
}

TEST(Photos, DemoAndImportAnswerJpegsInACaptureFolder) {
    testing_support::TempFolder originals;
    // The upper-case extension has to be accepted as well.
    const std::vector<std::string> names{"a.png", "b.webp", "c.BMP"};
    testing_support::write_file(originals.path() / names[0], png_picture());
    testing_support::write_file(originals.path() / names[1], webp_picture());
    testing_support::write_file(originals.path() / names[2], bmp_picture());
    Json paths = Json::array();
    for (const auto& name : names)
        paths.push_back((originals.path() / name).string());
    // One answer for each import call below, in that order: the first picks the three files, the
    // second cancels. The demo action uses none.
    testing_support::HostSession session(
        {.dialog_answers =
             std::vector<std::string>{Json{{"kind", "pick_file"}, {"paths", paths}}.dump(),
                                      R"({"kind":"pick_file","cancel":true})"},
         .seed = nullptr});
    const auto store = session.data() / "booth-photos";
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // second then converts to it.
    for (const auto& [action, count] : {std::pair{"demo", 2u}, {"import", 3u}}) {
        const Json answer = session.call("booth_photos", {{"action", action}, {"count", count}});
        ASSERT_TRUE(answer.contains("ok")) << answer.dump();
        ASSERT_EQ(answer["ok"]["photos"].size(), count) << answer.dump();
        for (const Json& photo : answer["ok"]["photos"]) {
            const std::filesystem::path file = photo["path"].get<std::string>();
            EXPECT_TRUE(file.parent_path().filename().string().starts_with("capture-")) << file;
            // Each photo lies exactly one folder below the store, not deeper and not in the store
            // itself.
            EXPECT_EQ(file.parent_path().parent_path(), store);
            EXPECT_TRUE(is_jpeg_file(file)) << file;
        }
    }
    // This import meets the cancelling answer, which comes back as an error and not as an empty
    // photo list.
    EXPECT_EQ(session.call("booth_photos", {{"action", "import"}, {"count", 1}}),
              Json({{"error", "Import cancelled."}}));
    // Import works on copies, so the picked originals must still be there.
    for (const auto& name : names)
        EXPECT_TRUE(std::filesystem::exists(originals.path() / name));
}

// Holds one host session per test whose store was filled by seed, so that in_store can name real
// files, a folder, a file that does not exist and a way out through the link.
class PhotoSettings : public ::testing::Test {
  protected:
    // Static because the session member takes it as a plain function while the fixture is being
    // built. outside.png lies next to the data folder and link-out points to the folder holding
    // both, so link-out/outside.png exists and only its text looks as if it were in the store.
    static void seed(const std::filesystem::path& data) {
        testing_support::write_file(data / "booth-photos" / "asset-1" / "green.png", "picture");
        testing_support::write_file(data / "booth-photos" / "asset-2" / "warm.cube", "LUT");
        testing_support::write_file(data.parent_path() / "outside.png", "picture");
        std::filesystem::create_directory_symlink(data.parent_path(),
                                                  data / "booth-photos" / "link-out");
    }
    // Joins without normalising, so that ".." and links in tail reach the host as written.
    std::string in_store(const std::string& tail) const {
        return (session.data() / "booth-photos" / tail).string();
    }

    testing_support::HostSession session{{.dialog_answers = std::nullopt, .seed = seed}};
};

TEST_F(PhotoSettings, EachSettingIsCheckedBeforeTheHelperRuns) {
    const std::string invalid = "Invalid camera settings";
    const std::string background = "Import the green-screen background first";
    const std::string gif = "GIF frame delay must be 50–3000 ms";
    // A null countdown or settings leaves that key out of the request. Ranges are tried on both
    // sides of an edge, such as gifDelayMs 49 and 50. The path with three ".." climbs from asset-1
    // to the parent of the data folder and is refused although the file exists; asset-2/../asset-1
    // ends inside the store and passes. asset-1 alone is a folder, which is no usable background.
    const struct {
        std::string action;
        unsigned count;
        Json countdown;
        Json settings;
        std::string answer;
    } rows[] = {
        {"capture", 31, nullptr, nullptr, "Invalid capture request"},
        {"capture", 0, nullptr, nullptr, "Invalid capture request"},
        {"Demo", 1, nullptr, nullptr, "Invalid capture request"},
        {"capture", 1, 45, nullptr, "Countdown must be 1–30 seconds"},
        {"capture", 1, nullptr, {{"rotation", 45}}, invalid},
        {"capture", 1, nullptr, {{"rotation", 270}}, kRefusal},
        {"capture", 1, nullptr, {{"rotation", -90}}, kRefusal},  // a default, not a value
        {"capture", 1, nullptr, {{"reviewSeconds", 11}}, invalid},
        {"capture", 1, nullptr, {{"reviewSeconds", 0}}, kRefusal},
        {"capture", 1, nullptr, {{"nextCountdown", 0}}, invalid},
        {"capture", 1, nullptr, {{"filter", "noir"}}, invalid},
        {"capture", 1, nullptr, {{"filter", "sepia"}}, kRefusal},
        {"capture", 1, nullptr, {{"gifDelayMs", 49}}, gif},
        {"capture", 1, nullptr, {{"gifDelayMs", 3001}}, gif},
        {"capture", 1, nullptr, {{"gifDelayMs", 0}}, kRefusal},
        {"capture", 1, nullptr, {{"gifDelayMs", 50}}, kRefusal},
        {"capture", 1, nullptr, {{"greenScreen", true}}, "Choose a green-screen background"},
        {"capture",
         1,
         nullptr,
         {{"greenScreen", true}, {"greenBackgroundPath", in_store("asset-1/green.png")}},
         kRefusal},
        {"capture",
         1,
         nullptr,
         {{"greenScreen", true}, {"greenBackgroundPath", in_store("asset-1/../../../outside.png")}},
         background},
        {"capture",
         1,
         nullptr,
         {{"greenScreen", true}, {"greenBackgroundPath", in_store("asset-2/../asset-1/green.png")}},
         kRefusal},
        {"capture",
         1,
         nullptr,
         {{"greenScreen", true}, {"greenBackgroundPath", in_store("link-out/outside.png")}},
         background},
        {"capture",
         1,
         nullptr,
         {{"greenScreen", true}, {"greenBackgroundPath", in_store("asset-1")}},
         background},
        {"capture",
         1,
         nullptr,
         {{"greenBackgroundPath", in_store("link-out/outside.png")}},
         kRefusal},  // no green screen, no check
        {"capture", 1, nullptr, {{"customLUTPath", in_store("asset-2/warm.cube")}}, kRefusal},
        {"capture",
         1,
         nullptr,
         {{"customLUTPath", in_store("link-out/outside.png")}},
         "Import the custom filter first"},
        {"capture",
         1,
         nullptr,
         {{"customLUTPath", in_store("asset-2/missing.cube")}},
         "No such file or directory (os error 2)"},
    };
    for (const auto& row : rows) {
        Json arguments{{"action", row.action}, {"count", row.count}};
        if (!row.countdown.is_null())
            arguments["countdown"] = row.countdown;
        if (!row.settings.is_null())
            arguments["captureSettings"] = row.settings;
        // Each row ends in an error, as even accepted settings are answered with kRefusal. The
        // whole answer is compared, so extra keys would fail too.
        EXPECT_EQ(session.call("booth_photos", arguments), Json({{"error", row.answer}}))
            << arguments.dump();
    }
}

TEST_F(PhotoSettings, VideoAndCamerasAreLeftToTheWebView) {
    const std::string duration = "Video duration must be 1–60 seconds";
    const std::string effects = "Import video effects into this application first";
    // A countdown of 45 gets the duration text here, whereas booth_photos has a message of its own
    // for it. asset-1 lies in the store but is a folder, so it is refused like the path through
    // the link.
    const struct {
        Json settings;
        std::string answer;
    } rows[] = {
        {{{"countdown", 45}}, duration},
        {{{"videoSeconds", 61}}, duration},
        {{{"videoSeconds", 0}}, duration},
        {{{"soundtrackPath", in_store("link-out/outside.png")}}, effects},
        {{{"afterVideoPath", in_store("asset-1")}}, effects},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(session.call("booth_video", {{"settings", row.settings}}),
                  Json({{"error", row.answer}}))
            << row.settings.dump();
    }
    // Refused settings must not create a session folder. This has to stay before the next request,
    // which does create one.
    EXPECT_FALSE(std::filesystem::exists(session.data() / "booth"));
    // 60 is the upper limit and the overlay is a file of the store, so this request gets past the
    // checks.
    EXPECT_EQ(
        session.call("booth_video", {{"settings",
                                      {{"videoSeconds", 60},
                                       {"eventId", "wedding"},
                                       {"videoOverlayPath", in_store("asset-1/green.png")}}}}),
        Json({{"error", kRefusal}}));
    // The session folder made before the helper was asked stays, empty.
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(session.data() / "booth"))
        folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(folders[0]));
    EXPECT_EQ(session.call("booth_cameras", Json::object()), Json({{"error", kRefusal}}));
}

}  // namespace
