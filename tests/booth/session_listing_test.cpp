// booth_sessions over records that the test writes: the order, the display normalisation, the
// records left out, and files that stay byte for byte as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "booth/support_library.hpp"
#include "support/file_content.hpp"

namespace {

using booth_test::Json;

// Sends the listing command to a host whose booth folder is either absent or filled with
// hand-written records, and compares the answer with the expected JSON. The second test then reads
// the record files again, which shows that the normalisation affects the answer and not the stored
// text.
Json list(testing_support::HostSession& session) {
    return booth_test::answer_of(session.host(), R"({"cmd":"booth_sessions"})");
}

TEST(SessionListing, NoBoothFolderListsNothing) {
    testing_support::HostSession session;
    EXPECT_EQ(list(session), Json({{"ok", Json::array()}}));
}

TEST(SessionListing, RecordsListNewestIdFirstNormalisedAndTheFilesStay) {
    // Folder names need not match ids: the order comes from the records.
    const std::map<std::string, std::string> files{
        {"booth-18f0-1a-1",
         R"({"id":"booth-18f0-1a-1","eventId":"e","products":[{"label":"Магниты","status":"submitting","filePath":"/b/1.pdf"},{"label":"Фотобудка","status":"ready"},{"label":"Other"},7],"shares":[{"status":"pending","id":"s1"},{"status":"reviewed"}],"extra":{"kept":true}})"},
        {"booth-18f0-1a-2",
         R"({"id":"booth-18f0-1a-2","products":[{"status":"submitted","label":"Photo booth"}],"shares":"none"})"},
        {"booth-18f0-1a-0", R"({"id":"booth-18f0-1a-0","products":"later"})"},
        {"booth-no-id", R"({"eventId":"e","products":[]})"},
        {"booth-number-id", R"({"id":5,"products":[]})"},
        {"booth-cut", R"({"id":"booth-cut","products":[{"label":)"},
        {"booth-not-object", R"(["booth-not-object"])"},
        {"booth-repeated", R"({"id":"booth-repeated","id":"booth-zzz"})"},
        {"booth-z-nothing-listed", R"({"id":"booth-z-nothing-listed"})"},
    };
    // The callback refers to the map by reference, so the map has to be declared before the
    // session.
    testing_support::HostSession session(
        {.dialog_answers = {}, .seed = [&files](const auto& data) {
             for (const auto& [folder, text] : files)
                 testing_support::write_file(data / "booth" / folder / "session.json", text);
             // A folder without a record and a loose file beside the folders must both be skipped
             // without an error.
             std::filesystem::create_directories(data / "booth" / "booth-empty-folder");
             testing_support::write_file(data / "booth" / "stray.txt", "not a folder");
         }});
    // Six of the nine records remain: the cut one, the array and the one with a repeated id key
    // are dropped. Russian labels become English, while submitting and pending both turn into
    // review. Missing products or shares become null, but values of an unexpected type, such as
    // the string later or the element 7, pass through unchanged.
    const Json expected = Json::parse(R"([
      {"id":"booth-z-nothing-listed","products":null,"shares":null},
      {"id":"booth-18f0-1a-2","products":[{"status":"submitted","label":"Photo booth"}],"shares":"none"},
      {"id":"booth-18f0-1a-1","eventId":"e","products":[{"label":"Magnets","status":"review","filePath":"/b/1.pdf"},{"label":"Photo booth","status":"ready"},{"label":"Other"},7],"shares":[{"status":"review","id":"s1"},{"status":"reviewed"}],"extra":{"kept":true}},
      {"id":"booth-18f0-1a-0","products":"later","shares":null},
      {"eventId":"e","products":[],"shares":null},
      {"id":5,"products":[],"shares":null}
    ])");
    const Json answer = list(session);
    // Stops here on an error answer, because the lookup of ok on a constant value requires the key
    // to exist.
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& listed = answer["ok"];
    // Has to abort on a mismatch, since the fixed indexes below reach up to 5.
    ASSERT_EQ(listed.size(), expected.size()) << listed.dump();
    // The four string ids compare in descending order: z sorts after 1, then the endings 2, 1 and
    // 0 follow.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(listed[i], expected[i]) << i;
    // Records without a string id come last, in the folder listing's order.
    const Json last{listed[4], listed[5]};
    EXPECT_TRUE(last == Json({expected[4], expected[5]}) ||
                last == Json({expected[5], expected[4]}))
        << last.dump();
    for (const auto& [folder, text] : files) {
        EXPECT_EQ(testing_support::read_file(session.data() / "booth" / folder / "session.json"),
                  text)
            << folder;
    }
}

}  // namespace
