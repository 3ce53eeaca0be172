// The worker's journal index answers as a fresh read of every record would: a record replaced,
// rewritten in place, added or removed between two scans is seen at the next one.
#include <gtest/gtest.h>

#include <algorithm>

#include "assistant/journal_index.hpp"
#include "json/tree.hpp"
#include "state/atomic_write.hpp"
#include "support/file_content.hpp"
#include "support/temp_folder.hpp"

namespace {

using Json = nlohmann::json;

// The preset is passed as JSON so that a record can also hold a number there, as f.json does
// below.
std::string record(const std::string& status, const Json& preset, std::uint64_t created_at) {
    return Json{{"createdAt", created_at}, {"presetId", preset}, {"status", status}}.dump();
}

// Asks for preset "p1" only. The names are sorted because the order in which the index returns
// them is not under test; the time is added to show that it came from the record.
std::vector<std::string> queued_names(assistant::JournalIndex& index,
                                      const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& queued : index.queued(folder, {"p1"}))
        names.push_back(queued.path.filename().string() + "@" + std::to_string(queued.created_at));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(JournalIndex, ChangesBetweenScansAreSeen) {
    const testing_support::TempFolder temp;
    const auto folder = temp.path();
    testing_support::write_file(folder / "a.json", record("queued", "p1", 10));
    testing_support::write_file(folder / "b.json", record("submitted", "p1", 20));
    testing_support::write_file(folder / "c.json", record("queued", "p2", 30));
    testing_support::write_file(folder / "d.JSON", record("queued", "p1", 40));
    testing_support::write_file(folder / ".e.json", record("queued", "p1", 50));
    testing_support::write_file(folder / "f.json", record("queued", 7, 60));
    testing_support::write_file(folder / "g.json", "not json");
    // One index serves all three scans, so anything it remembers wrongly from an earlier scan
    // shows in a later one.
    assistant::JournalIndex index;
    // Only a.json qualifies. The others fail by status, by preset, by the capital extension, by
    // the leading dot, by a preset that is a number and by content that does not parse.
    EXPECT_EQ(queued_names(index, folder), (std::vector<std::string>{"a.json@10"}));

    // Replaced as every record write does, rewritten in place, added, removed.
    ASSERT_TRUE(state::atomic_write(folder / "b.json", record("queued", "p1", 20)));
    // The name stays and only the content changes, so the index must notice the rewrite and drop
    // the record.
    testing_support::write_file(folder / "a.json", record("submitting", "p1", 10));
    testing_support::write_file(folder / "h.json", record("queued", "p1", 5));
    // This file could not be parsed at the first scan; that result must not stick to its name.
    testing_support::write_file(folder / "g.json", record("queued", "p1", 1));
    // Written and removed between two scans, so it must leave no trace.
    std::filesystem::remove(folder / "h.json");
    EXPECT_EQ(queued_names(index, folder), (std::vector<std::string>{"b.json@20", "g.json@1"}));

    // The name comes back after its removal and must be read anew, while g.json, found by the last
    // scan, must disappear.
    testing_support::write_file(folder / "h.json", record("queued", "p1", 5));
    std::filesystem::remove(folder / "g.json");
    EXPECT_EQ(queued_names(index, folder), (std::vector<std::string>{"b.json@20", "h.json@5"}));
}

TEST(JournalIndex, AMissingFolderHasNothingQueued) {
    const testing_support::TempFolder temp;
    assistant::JournalIndex index;
    // The folder is never created; the answer is an empty list, not an exception.
    EXPECT_TRUE(index.queued(temp.path() / "absent", {"p1"}).empty());
}

}  // namespace
