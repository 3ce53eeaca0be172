// Path bytes handed to the helper as text: well-formed UTF-8 stays, every stray byte becomes
// U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "platform/unicode_lossy.hpp"

namespace {

TEST(PathText, StrayBytesBecomeTheReplacementCharacter) {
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
