// Session ids become folder names only through booth::session_file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "booth/session_file.hpp"

namespace {

// Runs a table of ids through the path builder: accepted ids must give the session.json path below
// the booth folder, the others one fixed error. The prefix is case-sensitive, and nothing has to
// follow its dash.
TEST(SessionFile, OnlyBoothIdsOfLettersDigitsAndDashesBecomePaths) {
    const std::filesystem::path data = "/data";
    const std::vector<std::pair<std::string, bool>> ids{
        {"booth-", true},
        {"booth-18f3a-4d2-1", true},
        {"booth-ABC-xyz-09", true},
        {"booth-a_b", false},
        {"Booth-1", false},
        {"booth-ä", false},
        {"booth", false},
        {"", false},
        {"booth-../x", false},
        {"booth-a/b", false},
        {"booth-a.b", false},
        {"booth- ", false},
        {std::string("booth-\0x", 8), false},
        {"xbooth-1", false},
    };
    // The length of 8 in the table keeps the NUL and the x after it; without it the id would
    // shrink to the valid booth-.
    for (const auto& [id, valid] : ids) {
        const Result<std::filesystem::path> file = booth::session_file(data, id);
        if (valid) {
            ASSERT_TRUE(file) << id;
            EXPECT_EQ(*file, data / "booth" / id / "session.json");
        } else {
            // A wrongly accepted id yields an empty string here, so the comparison fails without
            // reading an error that does not exist.
            EXPECT_EQ(file ? "" : file.error(), "Invalid session ID") << id;
        }
    }
}

}  // namespace
