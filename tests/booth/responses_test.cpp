// Guest-response export and clearing through the test host, and the CSV cell rule: formulas are
// defused, quotes doubled, line breaks and NUL kept inside the quotes.
#include <gtest/gtest.h>

#include <string>

#include "booth/responses.hpp"
#include "booth/support_frames.hpp"
#include "booth/support_library.hpp"
#include "support/file_content.hpp"

namespace {

using booth_test::Json;
using testing_support::read_file;
using namespace std::string_literals;

// Exercises the CSV cell rule on its own, then runs the export and clearing commands against a
// seeded data folder. The fixture writes sessions of several events, plus requests that have no
// session record; the tests send commands through the session and read the resulting files back.
// The seeded answer list includes one marker string, so a search of the file tree shows where
// answers survive. Clearing rewrites the seeded files, so the tests rely on gtest constructing a
// new fixture, and with it a new session, for each of them.
TEST(CsvCell, FormulasGetAnApostropheAndQuotesAreDoubled) {
    // The apostrophe depends on the first character that is not white space: =, +, - or @ brings
    // it in. It goes before the whole text and the white space stays, so two spaces and -x become
    // an apostrophe, two spaces and -x. A sign further in, as in x=1, changes nothing, and neither
    // does text of white space alone.
    const struct {
        std::string text;
        // Includes the enclosing quotes, so empty text is expected as two quote characters.
        std::string cell;
    } cases[] = {
        {"=1+1", "\"'=1+1\""},
        {"+49 30", "\"'+49 30\""},
        {"@home", "\"'@home\""},
        {"  -x", "\"'  -x\""},
        {"\xE2\x80\xA8=x", "\"'\xE2\x80\xA8=x\""},  // U+2028 is white space
        {"a\"b", "\"a\"\"b\""},
        {"", "\"\""},
        {"   ", "\"   \""},
        {"x=1", "\"x=1\""},
        {"a,b\r\nc\nd\0e"s, "\"a,b\r\nc\nd\0e\""s},
        {"\t\rx", "\"\t\rx\""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(booth::csv_cell(row.text), row.cell) << row.text;
}

// Holds no character that JSON escapes, so a plain search through the raw text of a dumped file
// finds it.
constexpr const char* kSecret = "Secret answer 7f3a";

class Responses : public ::testing::Test {
  protected:
    // Static, so that it can be handed to the session as a callback from a member initializer.
    static void seed(const std::filesystem::path& data) {
        // Only these two events are known to the library. The sessions below also use other and
        // gala_2026, which it does not list.
        testing_support::write_file(
            data / "event-library.json",
            Json{{"events", {{{"id", "quiet"}}, {{"id", "wedding"}}}}}.dump());
        // Each answer exercises one export rule. Age is a number rather than a string, and Lines
        // needs the s suffix because its text would otherwise end at the NUL.
        const Json answers = {
            {{"question", "Toast"}, {"value", "=1+1"}},
            {{"question", "Quote"}, {"value", "a\"b"}},
            {{"question", "Dash"}, {"value", "  -x"}},
            {{"question", "Age"}, {"value", 42}},
            {{"question", "Lines"}, {"value", "one\r\ntwo\nthree\0four\xE2\x80\xA8"s}},
            {{"question", "Word"}, {"value", kSecret}}};
        write_session(data, "booth-1",
                      {{"id", "booth-1"},
                       {"eventId", "wedding"},
                       {"createdAt", 1700000000123},
                       {"guestData", {{"answers", answers}}}});
        // A reprint repeats the answers of booth-1. The export has to leave it out, or each answer
        // would appear twice, while the clearing still has to reach it.
        write_session(data, "booth-2",
                      {{"id", "booth-2"},
                       {"eventId", "wedding"},
                       {"reprintOf", "booth-1"},
                       {"guestData", {{"answers", answers}}}});
        write_session(
            data, "booth-3",
            {{"id", "booth-3"}, {"eventId", "other"}, {"guestData", {{"answers", answers}}}});
        // Belongs to the event but has no guest data, so it adds no export row.
        write_session(data, "booth-4", {{"id", "booth-4"}, {"eventId", "wedding"}});
        // This request names no event; it can be tied to wedding only through the session record
        // in the same folder.
        testing_support::write_file(
            data / "booth" / "booth-1" / "input.json",
            Json{
                {"photos", Json::array()}, {"guestData", {{"answers", answers}}}, {"mode", "booth"}}
                .dump());
        // Renders that failed in the helper: a request and no record.
        for (const auto& [id, event] : {std::pair{"booth-5", "wedding"}, {"booth-6", "other"}})
            testing_support::write_file(data / "booth" / id / "input.json",
                                        failed_render_request(event, answers).dump());
        // Cut off in the middle of the JSON, so its event cannot be read.
        testing_support::write_file(data / "booth" / "booth-7" / "input.json", "{\"eventId\":");
        write_session(
            data, "booth-8",
            {{"id", "booth-8"}, {"eventId", "gala_2026"}, {"guestData", {{"answers", answers}}}});
    }
    // Unlike the request of booth-1, this one carries its own event id, the only link to an event
    // when the folder has no session record.
    static Json failed_render_request(const std::string& event, const Json& answers) {
        return {{"eventId", event}, {"guestData", {{"answers", answers}}}, {"mode", "magnets"}};
    }
    static void write_session(const std::filesystem::path& data, const std::string& id,
                              const Json& record) {
        testing_support::write_file(data / "booth" / id / "session.json", record.dump());
    }

    testing_support::HostSession session{{.dialog_answers = std::nullopt, .seed = seed}};
};

TEST_F(Responses, TheExportWritesTheFixtureAndAnswersTheHelpersRefusal) {
    // Rows come from booth-1 alone, one for each answer in stored order. The numeric Age gives an
    // empty cell, and the missing agreement is written as the word null. The s suffix applies to
    // the whole joined literal and keeps the NUL inside it.
    const std::string fixture =
        "Session,Created,Question,Answer,Agreement accepted\r\n"
        "\"booth-1\",\"1700000000123\",\"Toast\",\"'=1+1\",\"null\"\r\n"
        "\"booth-1\",\"1700000000123\",\"Quote\",\"a\"\"b\",\"null\"\r\n"
        "\"booth-1\",\"1700000000123\",\"Dash\",\"'  -x\",\"null\"\r\n"
        "\"booth-1\",\"1700000000123\",\"Age\",\"\",\"null\"\r\n"
        "\"booth-1\",\"1700000000123\",\"Lines\",\"one\r\ntwo\nthree\0four\xE2\x80\xA8\",\"null\"\r\n"s
        "\"booth-1\",\"1700000000123\",\"Word\",\"Secret answer 7f3a\",\"null\"\r\n";
    const Json refusal{{"error",
                        "This feature is not available in the Windows preview yet. Original "
                        "photos are preserved locally."}};
    // The helper's refusal comes after the file is written, so each round answers with an error
    // and still adds one CSV. The second round shows that a repeated export neither replaces nor
    // changes the first file.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(session.call("booth_export_responses", {{"eventId", "wedding"}}), refusal);
        const auto files = booth_test::tree_of(session.data() / "exports");
        ASSERT_EQ(files.size(), static_cast<std::size_t>(round));
        for (const auto& [path, content] : files) {
            EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("responses-"));
            EXPECT_EQ(std::filesystem::path(path).extension(), ".csv");
            EXPECT_EQ(content, fixture);
        }
    }
    // A known event without any answers passes the event check and still gets a file; an unknown
    // one is turned away before writing.
    EXPECT_EQ(session.call("booth_export_responses", {{"eventId", "quiet"}}), refusal);
    EXPECT_EQ(session.call("booth_export_responses", {{"eventId", "nobody"}}),
              Json({{"error", "Unknown event"}}));
    // Two files from the wedding rounds and one from quiet; nobody added none.
    EXPECT_EQ(booth_test::tree_of(session.data() / "exports").size(), 3u);
}

TEST_F(Responses, ClearingLeavesNoAnswerInAnySessionFile) {
    const auto before = booth_test::tree_of(session.data() / "booth");
    EXPECT_EQ(session.call("booth_clear_responses", {{"eventId", "wedding"}, {"confirmed", false}}),
              Json({{"error", "Confirm response deletion first"}}));
    EXPECT_EQ(booth_test::tree_of(session.data() / "booth"), before);

    // Three session records carry this event: booth-1, booth-2 and booth-4. The request of booth-5
    // is cleaned as well but does not raise the count.
    EXPECT_EQ(session.call("booth_clear_responses", {{"eventId", "wedding"}, {"confirmed", true}}),
              Json({{"ok", 3}}));
    for (const char* id : {"booth-1", "booth-2"}) {
        const Json record = Json::parse(read_file(session.data() / "booth" / id / "session.json"));
        EXPECT_FALSE(record.contains("guestData")) << id;
        EXPECT_TRUE(record["responsesDeletedAt"].is_number_unsigned()) << id;
    }
    // Only the guest data goes; the other keys of a request have to survive.
    EXPECT_EQ(Json::parse(read_file(session.data() / "booth" / "booth-1" / "input.json")),
              Json({{"photos", Json::array()}, {"mode", "booth"}}));
    EXPECT_EQ(Json::parse(read_file(session.data() / "booth" / "booth-5" / "input.json")),
              Json({{"eventId", "wedding"}, {"mode", "magnets"}}));
    for (const auto& [path, content] : booth_test::tree_of(session.data() / "booth")) {
        // The slashes on both sides make the whole folder name match, so booth-3 could not also
        // match a name such as booth-30.
        const bool other_event = path.find("/booth-3/") != std::string::npos ||
                                 path.find("/booth-6/") != std::string::npos ||
                                 path.find("/booth-8/") != std::string::npos;
        if (!other_event) {
            EXPECT_EQ(content.find(kSecret), std::string::npos) << path;
        } else {
            // Answers of other events must remain. This also proves that the search does find the
            // marker where it exists.
            EXPECT_NE(content.find(kSecret), std::string::npos) << path;
        }
    }
    // An unreadable request is left as it was and does not stop the clearing of the rest.
    EXPECT_EQ(read_file(session.data() / "booth" / "booth-7" / "input.json"), "{\"eventId\":");
    // The same 3 again, although no answers are left: the count covers matching sessions, not
    // sessions that were changed.
    EXPECT_EQ(session.call("booth_clear_responses", {{"eventId", "wedding"}, {"confirmed", true}}),
              Json({{"ok", 3}}));
    EXPECT_EQ(session.call("booth_clear_responses", {{"eventId", "nobody"}, {"confirmed", true}}),
              Json({{"ok", 0}}));
}

// The clearing neither checks the event id against the library nor checks its form: an id that
// cannot name a queue file has no queue to clear.
TEST_F(Responses, EventIdsThatNameNoQueueFileAreClearedToo) {
    EXPECT_EQ(session.call("booth_clear_responses", {{"eventId", "no_such"}, {"confirmed", true}}),
              Json({{"ok", 0}}));
    // This event is absent from the library, yet its one session, booth-8, is cleared.
    EXPECT_EQ(
        session.call("booth_clear_responses", {{"eventId", "gala_2026"}, {"confirmed", true}}),
        Json({{"ok", 1}}));
    const Json record =
        Json::parse(read_file(session.data() / "booth" / "booth-8" / "session.json"));
    EXPECT_FALSE(record.contains("guestData"));
    EXPECT_TRUE(record["responsesDeletedAt"].is_number_unsigned());
    // Clearing an event without a queue must not create the queue folder.
    EXPECT_FALSE(std::filesystem::exists(session.data() / "magnet-queues"));
}

// The magnet queue and its batches keep copies of the answers; a damaged queue stops the clearing
// before any file is rewritten.
TEST_F(Responses, ClearingReachesTheMagnetQueueAndADamagedQueueStopsIt) {
    const Json guest = {{"answers", {{{"question", "Word"}, {"value", kSecret}}}}};
    const Json entry = {
        {"path", "/p/1.jpg"}, {"sessionId", "booth-1"}, {"photoIndex", 0}, {"guestData", guest}};
    // The answers sit in three places here: the entries in flight, the pending entries and the
    // settings.
    const Json queue = {{"accepted", Json::object()},
                        {"batches", Json::array()},
                        {"inflight", {{"id", "booth-9"}, {"entries", {entry}}}},
                        {"pending", {entry}},
                        {"photoIds", Json::object()},
                        {"settings", {{"magnetSheet", {{"capacity", 6}}}, {"guestData", guest}}}};
    const auto queue_file = session.data() / "magnet-queues" / "wedding.json";
    const auto batch = session.data() / "booth" / "booth-9";
    // Batch files hold the answers under other keys than a session does: photoGuestData in the
    // request, and sourcePhotos entries in the record.
    testing_support::write_file(batch / "input.json", Json{{"photoGuestData", {guest}}}.dump());
    testing_support::write_file(
        batch / "session.json",
        Json{{"id", "booth-9"}, {"eventId", "wedding"}, {"sourcePhotos", {entry}}}.dump());

    // The first 40 characters end right after the opening brace of inflight, so the text cannot be
    // parsed.
    testing_support::write_file(queue_file, queue.dump().substr(0, 40));
    const auto before = booth_test::tree_of(session.data() / "booth");
    const Json refused =
        session.call("booth_clear_responses", {{"eventId", "wedding"}, {"confirmed", true}});
    EXPECT_TRUE(refused.contains("error")) << refused.dump();
    // The queue has to be read before any session is rewritten; otherwise a failure here would
    // leave the answers half cleared.
    EXPECT_EQ(booth_test::tree_of(session.data() / "booth"), before);
    EXPECT_EQ(read_file(queue_file), queue.dump().substr(0, 40));

    testing_support::write_file(queue_file, queue.dump());
    // The three seeded wedding sessions plus the record of booth-9.
    EXPECT_EQ(session.call("booth_clear_responses", {{"eventId", "wedding"}, {"confirmed", true}}),
              Json({{"ok", 4}}));
    EXPECT_EQ(read_file(queue_file).find(kSecret), std::string::npos);
    for (const auto& [path, content] : booth_test::tree_of(batch))
        EXPECT_EQ(content.find(kSecret), std::string::npos) << path;
}

}  // namespace
