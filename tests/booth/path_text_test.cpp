// Path bytes handed to the helper as text: well-formed UTF-8 stays, every stray byte becomes
// U+FFFD.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unicode_lossy.hpp"
#include "windows_booth/media_dialogs.hpp"

namespace {

// Runs one table of byte strings through both lossy conversions, which must agree, then checks
// that pick_images puts the same replacement into the paths it returns.
TEST(PathText, StrayBytesBecomeTheReplacementCharacter) {
    // The three UTF-8 bytes of U+FFFD; a row's expected text repeats it once per replaced unit, so
    // C0 AF gives two.
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"/data/Свадьба/input.json", "/data/Свадьба/input.json"},
        {"/data/\xff/input.json", "/data/" + replacement + "/input.json"},
        {"/a\xD0", "/a" + replacement},                                    // cut short
        {"/\xC0\xAF", "/" + replacement + replacement},                    // overlong '/'
        {"/\xED\xA0\x80", "/" + replacement + replacement + replacement},  // a surrogate
        {"", ""},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(platform::lossy_utf8(row.bytes), row.text) << row.bytes;
        EXPECT_EQ(platform::lossy_path_text(std::filesystem::path(row.bytes)), row.text);
    }
}

}  // namespace

namespace {

TEST(PickedImages, ItemsBecomeLocalPathTextsInTheOrderPicked) {
    // An empty pick succeeds with an empty list.
    EXPECT_EQ(windows_booth::pick_images({}).value(), std::vector<std::string>());
    // The file URL is percent-decoded, so %D0%A4%20x becomes "Ф x"; plain paths are not.
    EXPECT_EQ(
        windows_booth::pick_images({"/a/1.png", "file:///b/%D0%A4%20x.jpg", "/c/\xff.bmp"}).value(),
        (std::vector<std::string>{"/a/1.png", "/b/Ф x.jpg", "/c/\xEF\xBF\xBD.bmp"}));
    // One remote item fails the whole pick, even after a good local one.
    const auto remote = windows_booth::pick_images({"/a/1.png", "https://example.org/2.png"});
    ASSERT_FALSE(remote);
    EXPECT_NE(remote.error().find("https://example.org/2.png"), std::string::npos);
    EXPECT_FALSE(windows_booth::pick_images({"file://host:bad/x.png"}));
}

}  // namespace
