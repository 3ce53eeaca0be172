// The magnet-sheet queue file: damaged files answer their texts and keep their bytes, a missing
// file reads as the empty queue, and the summary lists the batches still to print.
#include "booth/magnet_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using booth::Tree;
using testing_support::read_file;
using testing_support::write_file;

// GoogleTest builds a new fixture object for each test, so the files one test writes under home_
// are not shared with the next test through this member.
class MagnetQueue : public testing::Test {
  protected:
    std::filesystem::path data() const { return home_.path(); }
    std::filesystem::path file() const { return data() / "magnet-queues" / "party.json"; }
    // Writes the text, reads it back through the queue reader and turns the result into one
    // string: "read" for success, otherwise the error. The byte comparison sits here so that it
    // runs for every row, readable or damaged: reading must never rewrite the file.
    std::string read_error(const std::string& text) {
        write_file(file(), text);
        const Result<Tree> queue = booth::read_magnet_queue(data(), "party");
        EXPECT_EQ(read_file(file()), text);
        return queue ? std::string("read") : queue.error();
    }

  private:
    testing_support::TempFolder home_;
};

constexpr const char* kEntry = R"({"path":"/p/1.jpg","sessionId":"booth-a","photoIndex":0})";

// The keys stand in alphabetical order without spaces because the second test compares this text
// byte for byte with a compact dump and with a saved file. A new key has to go in at its sorted
// place.
std::string queue_text(const std::string& pending, const std::string& inflight = "null",
                       const std::string& settings = R"({"magnetSheet":{"capacity":6}})") {
    return R"({"accepted":{},"batches":[],"inflight":)" + inflight + R"(,"pending":)" + pending +
           R"(,"photoIds":{},"settings":)" + settings + "}";
}

TEST_F(MagnetQueue, DamagedFilesAnswerTheirTextAndKeepTheirBytes) {
    const std::string whole = queue_text(std::string("[") + kEntry + "]");
    const std::string source =
        "A saved magnet source is invalid. Queue data was preserved for review.";
    // The rows differ from a readable queue in one respect each. An empty queue may lack its
    // settings, but one pending photo makes the sheet geometry necessary. The capacity must be
    // written as an integer: 6 is read, 6.0 counts as missing. Photo index 30, a session id
    // without the "booth-" start and an empty path share one answer.
    const struct {
        std::string text;
        std::string answer;
    } cases[] = {
        {whole, "read"},
        {queue_text("[]", "null", "null"), "read"},
        {queue_text(R"([{"path":"/p/1.jpg","sessionId":"booth-a","photoIndex":30}])"), source},
        {queue_text(R"([{"path":"/p/1.jpg","sessionId":"a","photoIndex":0}])"), source},
        {queue_text(R"([{"path":"","sessionId":"booth-a","photoIndex":0}])"), source},
        {queue_text(R"([{"path":"/p","sessionId":"booth-a","photoIndex":0,"guestData":3}])"),
         "Guest response is too large"},
        {queue_text(std::string("[") + kEntry + "]", "null", "null"),
         "Saved magnet sheet geometry is missing. Original photos and queue data were preserved."},
        {queue_text(std::string("[") + kEntry + "]", "null", R"({"magnetSheet":{"capacity":6.0}})"),
         "Saved magnet sheet geometry is missing. Original photos and queue data were preserved."},
        {queue_text("[]", R"({"id":"booth-b","entries":[]})"),
         "Saved in-flight magnet sheet is invalid. No photos were removed or resubmitted."},
        {R"({"accepted":{},"batches":["../x"],"pending":[],"photoIds":{}})",
         "A saved magnet batch identifier is invalid. Queue data was preserved."},
        {R"({"accepted":[],"batches":[],"pending":[],"photoIds":{}})",
         "Saved magnet queue is invalid. The original file has been preserved for review."},
        {"[]", "Saved magnet queue is invalid. The original file has been preserved for review."},
    };
    for (const auto& row : cases)
        EXPECT_EQ(read_error(row.text), row.answer) << row.text;
    // Half of a readable text ends in the middle of the JSON. The parser's own words follow the
    // fixed sentence, so only the start is compared: rfind with position 0 gives 0 exactly when
    // the text begins with it.
    const std::string cut = whole.substr(0, whole.size() / 2);
    EXPECT_EQ(
        read_error(cut).rfind("Saved magnet queue cannot be read; the file was preserved: ", 0),
        0u);
}

// Letters of both cases, digits and hyphens pass, up to 100 characters. Length 101 and the
// underscore are just past the rule.
TEST_F(MagnetQueue, EventIdsAndTheEmptyQueue) {
    for (const std::string& id : std::vector<std::string>{"a", "Ab-12", std::string(100, 'x')})
        EXPECT_TRUE(booth::magnet_queue_file(data(), id)) << id;
    for (const std::string& id : std::vector<std::string>{"", "a_b", std::string(101, 'x'), "../a"})
        EXPECT_EQ(booth::read_magnet_queue(data(), id).error(), "Invalid event ID") << id;
    // Nothing has been written for "party" yet, so this reads a missing file, and that is no
    // error.
    const Result<Tree> empty = booth::read_magnet_queue(data(), "party");
    ASSERT_TRUE(empty);
    EXPECT_EQ(json::dump_compact(*empty), queue_text("[]", "null", "null"));
    ASSERT_TRUE(booth::save_magnet_queue(data(), "party", Tree::parse(queue_text("[]"))));
    EXPECT_EQ(read_file(file()), queue_text("[]"));
}

TEST_F(MagnetQueue, TheSummaryListsBatchesStillToPrint) {
    write_file(data() / "booth" / "booth-done" / "session.json",
               R"({"id":"booth-done","products":[{"status":"submitted"}]})");
    write_file(
        data() / "booth" / "booth-open" / "session.json",
        R"({"id":"booth-open","products":[{"status":"submitted"},{"status":"submitting"}]})");
    write_file(data() / "booth" / "booth-none" / "session.json", R"({"id":"booth-none"})");
    // The pending entries are plain numbers here because the summary reports only how many there
    // are: two entries give "pending":2.
    const Tree queue = Tree::parse(R"({"batches":["booth-done","booth-open","booth-none"],
        "pending":[1,2],"settings":{"magnetSheet":{"capacity":6}}})");
    const Result<Tree> summary = booth::magnet_queue_summary(data(), queue);
    ASSERT_TRUE(summary) << summary.error();
    // booth-done is left out as its only product is submitted, and booth-none as it has no
    // products. booth-open stays because one product is unfinished, and its "submitting" is
    // reported as "review".
    EXPECT_EQ(*summary, Tree::parse(R"({"capacity":6,"pending":2,"jobs":[{"id":"booth-open",
        "products":[{"status":"submitted"},{"status":"review"}]}]})"));
    // The change to "review" exists in the summary alone; the stored record must still say
    // "submitting".
    EXPECT_EQ(read_file(data() / "booth" / "booth-open" / "session.json"),
              R"({"id":"booth-open","products":[{"status":"submitted"},{"status":"submitting"}]})");
    // A listed batch without a session record fails the whole summary instead of being skipped.
    EXPECT_FALSE(booth::magnet_queue_summary(data(), Tree::parse(R"({"batches":["booth-gone"]})")));
}

}  // namespace
