// Untrusted libraries: nesting far deeper than the reader takes, handed to the check in process and
// sent to the host, and a stored file that fails the rules, which every read refuses and nothing
// rewrites.
#include <gtest/gtest.h>

#include <string>

#include "booth/library.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth_test::Json;

// Damaged or extreme libraries go in by two ways, and the answers are compared with fixed texts.
// One test hands a Json value straight to validate_library; the others talk to a host, either with
// a save request or by putting event-library.json in the data folder and asking for booth_library.
// After a refusal the tests also look at the file itself, because the answer alone would not show
// that it had been created or rewritten.
constexpr int kLevels = 10'000;

std::string nested_arrays(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(HostileLibrary, DeepNestingInAnUnknownKeyIsRefusedInProcess) {
    Json library = booth_test::valid_library();
    Json deep = Json::array();
    // The count starts at 1 because deep is already one array, so 9,999 wraps give 10,000 levels.
    for (int level = 1; level < kLevels; ++level)
        deep = Json::array({std::move(deep)});
    library["extra"] = std::move(deep);
    const Status checked = booth::validate_library(library);
    EXPECT_EQ(checked ? "" : checked.error(), "Unsupported event library");
}

TEST(HostileLibrary, DeepNestingSentOrStoredAnswersTheReadersText) {
    testing_support::HostSession session;
    std::string library = booth_test::valid_library().dump();
    // The compact dump ends with the object's closing brace, so text put in before that last
    // character becomes one more key.
    library.insert(library.size() - 1, R"(,"zz":)" + nested_arrays(kLevels));
    const Json sent = booth_test::answer_of(
        session.host(), R"({"cmd":"save_booth_library","args":{"library":)" + library + "}}");
    // Stops the test here on a wrong answer, since the next check indexes a const value and needs
    // the key to exist.
    ASSERT_TRUE(sent.contains("error")) << sent.dump();
    EXPECT_NE(sent["error"].get<std::string>().find("recursion limit exceeded"), std::string::npos)
        << sent.dump();
    EXPECT_FALSE(std::filesystem::exists(session.data() / "event-library.json"));

    testing_support::write_file(session.data() / "event-library.json", library);
    const Json read = booth_test::answer_of(session.host(), R"({"cmd":"booth_library"})");
    // The search starts at "zz" to pass over the brackets of earlier arrays. Counted from one, the
    // column is that of the 128th bracket: with the first at offset 500, it is 500 + 128 = 628.
    EXPECT_EQ(read, Json({{"error",
                           "Event library cannot be read: recursion limit exceeded at "
                           "line 1 column " +
                               std::to_string(library.find('[', library.find("\"zz\"")) + 128)}}));
}

TEST(HostileLibrary, AStoredLibraryThatFailsTheRulesIsRefusedOnEveryReadAndKept) {
    testing_support::HostSession session;
    const auto stored = session.data() / "event-library.json";
    Json library = booth_test::valid_library();
    library["version"] = 2;
    // Indented, unlike the compact form a save stores, so writing the library back that way would
    // change the bytes.
    const std::string pretty = library.dump(2);
    testing_support::write_file(stored, pretty);
    const long long written = testing_support::modified_ns(stored);
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(booth_test::answer_of(session.host(), R"({"cmd":"booth_library"})"),
                  Json({{"error", "Unsupported event library"}}));
    }
    EXPECT_EQ(testing_support::read_file(stored), pretty);
    EXPECT_EQ(testing_support::modified_ns(stored), written);

    // The reader refuses repeated keys, so such a file is unreadable like a cut one.
    const std::vector<std::pair<std::string, std::string>> damaged{
        {R"({"version":1,)",
         "Event library cannot be read: EOF while parsing an object at line 1 column 13"},
        {R"({"version":1,"version":1})", ""},
    };
    for (const auto& [text, message] : damaged) {
        testing_support::write_file(stored, text);
        const Json answer = booth_test::answer_of(session.host(), R"({"cmd":"booth_library"})");
        ASSERT_TRUE(answer.contains("error")) << text;
        // For the repeated key just the start of the text is compared, which leaves the reported
        // position open.
        if (!message.empty())
            EXPECT_EQ(answer["error"], message);
        else
            EXPECT_TRUE(answer["error"].get<std::string>().starts_with(
                "Event library cannot be read: duplicate field `version`"))
                << answer.dump();
        EXPECT_EQ(testing_support::read_file(stored), text);
    }
}

TEST(HostileLibrary, OnlyAMissingFileReadsAsNoLibrary) {
    testing_support::HostSession session;
    const auto stored = session.data() / "event-library.json";
    std::filesystem::create_directories(session.data());
    // A link to itself: the file's metadata cannot be read, and the user must not be shown an
    // empty library that the next save would put in its place.
    std::filesystem::create_symlink("event-library.json", stored);
    EXPECT_EQ(booth_test::answer_of(session.host(), R"({"cmd":"booth_library"})"),
              Json({{"error", "Too many levels of symbolic links (os error 40)"}}));
    // Removes the link itself, which frees the name for the folder that follows.
    std::filesystem::remove(stored);
    std::filesystem::create_directory(stored);
    EXPECT_EQ(booth_test::answer_of(session.host(), R"({"cmd":"booth_library"})"),
              Json({{"error", "Is a directory (os error 21)"}}));
    std::filesystem::remove(stored);
    EXPECT_EQ(booth_test::answer_of(session.host(), R"({"cmd":"booth_library"})"),
              Json({{"ok", nullptr}}));
}

}  // namespace
