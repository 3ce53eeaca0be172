// The automatic-updates preference: how start-up reads the file, what the command writes, and a
// write that fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"
#include "updates/preferences.hpp"

namespace {

using testing_support::read_file;
using testing_support::write_file;

struct Row {
    std::string content;
    bool automatic;
};

TEST(UpdatePreferences, StartUpReadsTheFileAndLeavesItAsItWas) {
    const std::vector<Row> rows{
        {R"({"automatic":true})", true},
        {R"({"automatic":false})", false},
        {R"({"automatic":true,"theme":"dark"})", true},
        {"\n {\"automatic\" : true} \r\n\t", true},
        {"", false},
        {"not json", false},
        {"{}", false},
        {R"({"automatic":1})", false},
        {R"({"automatic":"true"})", false},
        {R"({"automatic":null})", false},
        {R"({"automatic":true,"automatic":true})", false},
        {R"({"automatic":true} x)", false},
        {R"({"automatic":true}{})", false},
        {"[true]", false},
        {"{\"automatic\":true,\"pad\":\"" + std::string(64 * 1024, ' ') + "\"}", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content.substr(0, 60));
        testing_support::TempFolder data;
        write_file(data.path() / "update-preferences.json", row.content);
        const auto runtime = updates::initialize(data.path(), "com.corvanta.assist", {});
        EXPECT_EQ(runtime->status().automatic, row.automatic);
        EXPECT_EQ(read_file(data.path() / "update-preferences.json"), row.content);
    }
}

TEST(UpdatePreferences, AMissingFileIsOnAndWhatIsNoFileIsOff) {
    testing_support::TempFolder data;
    EXPECT_TRUE(updates::load_automatic(data.path()));
    const auto file = data.path() / "update-preferences.json";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(updates::load_automatic(data.path()));  // and does not wait for a writer
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(updates::load_automatic(data.path()));
}

TEST(UpdatePreferences, StatusStartsIdleAndEnabledOnlyUnderTheProductionIdentifier) {
    testing_support::TempFolder data;
    for (const auto& [identifier, enabled] :
         std::vector<std::pair<std::string, bool>>{{"com.corvanta.assist", true},
                                                   {"com.corvanta.assist.dev", false},
                                                   {"COM.corvanta.assist", false}}) {
        const auto status = updates::initialize(data.path(), identifier, {})->status();
        EXPECT_EQ(status.enabled, enabled) << identifier;
        EXPECT_EQ(json::to_compact(status),
                  std::string(R"({"enabled":)") + (enabled ? "true" : "false") +
                      R"(,"automatic":true,"phase":"idle","version":null,"downloaded":0,)"
                      R"("total":null,"lastChecked":null,"message":"Updates install when you )"
                      R"(close Print, after monitoring has stopped."})");
    }
}

TEST(UpdatePreferences, TheCommandWritesCompactJsonThenChangesTheStatus) {
    testing_support::TempFolder data;
    const auto runtime = updates::initialize(data.path(), "com.corvanta.assist.dev", {});
    ASSERT_TRUE(updates::update_preferences(*runtime, false));
    EXPECT_EQ(read_file(data.path() / "update-preferences.json"), R"({"automatic":false})");
    EXPECT_FALSE(runtime->status().automatic);
    ASSERT_TRUE(updates::update_preferences(*runtime, true));
    EXPECT_EQ(read_file(data.path() / "update-preferences.json"), R"({"automatic":true})");
    EXPECT_TRUE(runtime->status().automatic);
}

TEST(UpdatePreferences, AFailedWriteAnswersItsTextAndChangesNothing) {
    testing_support::TempFolder data;
    const auto runtime = updates::initialize(data.path(), "com.corvanta.assist", {});
    // A folder with something in it cannot be replaced by the file, not even by root.
    const auto file = data.path() / "update-preferences.json";
    write_file(file / "kept", "x");
    const ::Status written = updates::update_preferences(*runtime, false);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().starts_with("Could not save app data: ")) << written.error();
    EXPECT_TRUE(runtime->status().automatic);
    EXPECT_EQ(read_file(file / "kept"), "x");
}

}  // namespace
