/*
 * Checks how saved presets and print jobs are loaded, refused, saved and recovered, mostly by
 * working on a state.json in a temporary folder. The tree builders make one valid document, and
 * with() turns an edited copy of it into text that a test writes to disk before calling
 * load_state. Refused input must give the expected error and leave the file alone. The first
 * recovery test runs recover_pending_manual and then loads the file again to see what changed.
 * Tests share no state, since each makes its own folder.
 */
#include "state/saved_state.hpp"

#include <gtest/gtest.h>

#include "json/tree.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::modified_ns;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

// The comparison is byte for byte, so the two-space indent, the key order, the explicit null and
// the lack of a newline after the closing brace all count.
constexpr std::string_view kEmptyState =
    "{\n  \"schemaVersion\": 1,\n  \"presets\": [],\n  \"selectedPresetId\": null,\n  \"jobs\": "
    "[]\n}";

json::Tree job_tree(std::string id, std::string status) {
    return {{"printerName", "Office"},   {"copies", 1},      {"filePath", "/tmp/a.pdf"},
            {"source", "manual"},        {"id", id},         {"fileName", "a.pdf"},
            {"presetName", "Photo"},     {"status", status}, {"message", "Queued."},
            {"createdAt", 1700000000000}};
}

// The ready flag moves three values together: settingsReady, the summary and the snapshotId. With
// true the summary is an object and the id is snap-1; with false both are null. Some refusal cases
// break this pairing on purpose, so the builder itself has to keep it.
json::Tree preset_tree(std::string id, bool ready) {
    json::Tree preset = {{"id", id},
                         {"name", "Photo"},
                         {"printerId", "win-1"},
                         {"printerName", "Office"},
                         {"scalePercent", 100.0},
                         {"settingsReady", ready},
                         {"summary", nullptr}};
    if (ready) {
        preset["summary"] = {
            {"paperName", "A4"},         {"paperWidthMm", 210.0}, {"paperHeightMm", 297.0},
            {"orientation", "portrait"}, {"copies", 1},           {"printerName", "Office"}};
    }
    return {{"preset", preset}, {"snapshotId", ready ? json::Tree("snap-1") : json::Tree(nullptr)}};
}

// The edits in the tests address entries by position: presets[0] is the ready and selected p1,
// presets[1] the unready p2. Reordering the entries would change what those cases test.
json::Tree state_tree() {
    return {
        {"schemaVersion", 1},
        {"presets", json::Tree::array({preset_tree("p1", true), preset_tree("p2", false)})},
        {"selectedPresetId", "p1"},
        {"jobs", json::Tree::array({job_tree("job-1", "submitted"), job_tree("job-2", "failed")})}};
}

TEST(SavedState, AbsentFileIsTheEmptyStateAndNothingIsCreated) {
    TempFolder temp;
    auto state = state::load_state(temp / "missing-folder");
    ASSERT_TRUE(state.ok()) << state.error();
    EXPECT_TRUE(state->presets.empty());
    EXPECT_FALSE(state->selected_preset_id.has_value());
    EXPECT_FALSE(std::filesystem::exists(temp / "missing-folder"));
}

TEST(SavedState, EmptyStateIsWrittenAsTheSixLines) {
    TempFolder temp;
    ASSERT_TRUE(state::save_state(temp.path(), state::SavedState{}).ok());
    EXPECT_EQ(read_file(temp / "state.json"), kEmptyState);
}

TEST(SavedState, SavedStateReadsBackTheSame) {
    TempFolder temp;
    write_file(temp / "state.json", json::dump_pretty(state_tree()));
    auto state = state::load_state(temp.path());
    ASSERT_TRUE(state.ok()) << state.error();
    ASSERT_TRUE(state::save_state(temp.path(), *state).ok());
    EXPECT_EQ(read_file(temp / "state.json"), json::to_pretty(*state));
    auto again = state::load_state(temp.path());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(json::to_compact(*again), json::to_compact(*state));
}

// One file content that loading must reject. The label only names the case in a failure message.
// The error is matched from its start, so an expected text may stop before a line and column that
// depend on the document's layout.
struct Refusal {
    const char* what;
    std::string content;
    std::string error;  // prefix
};

// The tree is built anew on each call, so an edit cannot leak into another case and it alone
// accounts for a refusal.
std::string with(std::function<void(json::Tree&)> edit) {
    json::Tree tree = state_tree();
    edit(tree);
    return json::dump_pretty(tree);
}

const std::string kUnreadable =
    "Saved presets could not be read. The original file has been preserved: ";
const std::string kInvalidEntry =
    "Saved print history contains an invalid entry. The settings file has been preserved.";

std::vector<Refusal> refusals() {
    return {
        {"empty file", "", kUnreadable + "EOF while parsing a value at line 1 column 0"},
        {"white space only", "  \n ", kUnreadable + "EOF while parsing a value at line 2 column 1"},
        {"cut off", json::dump_pretty(state_tree()).substr(0, 40),
         kUnreadable + "EOF while parsing"},
        {"foreign json", "[\"x\"]",
         kUnreadable + "invalid type: string \"x\", expected u32 at line 1 column 4"},
        {"other record", "{\"version\": 3}",
         kUnreadable + "missing field `schemaVersion` at line 1 column 14"},
        {"missing jobs", with([](auto& t) { t.erase("jobs"); }),
         kUnreadable + "missing field `jobs` at line "},
        {"missing presets", with([](auto& t) { t.erase("presets"); }),
         kUnreadable + "missing field `presets`"},
        {"missing schema", with([](auto& t) { t.erase("schemaVersion"); }),
         kUnreadable + "missing field `schemaVersion`"},
        {"repeated key",
         "{\"schemaVersion\": 1, \"schemaVersion\": 1, \"presets\": [], \"jobs\": []}",
         kUnreadable + "duplicate field `schemaVersion` at line 1 column 39"},
        {"newer version", with([](auto& t) { t["schemaVersion"] = 2; }),
         "This settings file was created by an unsupported app version."},
        {"version zero", with([](auto& t) { t["schemaVersion"] = 0; }),
         "This settings file was created by an unsupported app version."},
        {"duplicate preset ids", with([](auto& t) { t["presets"][1]["preset"]["id"] = "p1"; }),
         "Saved presets contain duplicate identifiers."},
        {"preset breaks a form rule",
         with([](auto& t) { t["presets"][1]["preset"]["scalePercent"] = 5.0; }),
         "Scale must be between 10% and 200%."},
        {"bad snapshot id", with([](auto& t) { t["presets"][0]["snapshotId"] = "../x"; }),
         "Invalid preset identifier."},
        {"ready without snapshot", with([](auto& t) { t["presets"][0]["snapshotId"] = nullptr; }),
         "A saved preset has inconsistent printer settings."},
        {"snapshot without summary",
         with([](auto& t) { t["presets"][0]["preset"]["summary"] = nullptr; }),
         "A saved preset has inconsistent printer settings."},
        {"selected preset missing", with([](auto& t) { t["selectedPresetId"] = "p9"; }),
         "The selected preset is missing from the settings file."},
        {"blank job message", with([](auto& t) { t["jobs"][0]["message"] = "   "; }),
         kInvalidEntry},
        {"long preset name",
         with([](auto& t) { t["jobs"][0]["presetName"] = std::string(101, 'a'); }), kInvalidEntry},
        {"file name with NUL",
         with([](auto& t) { t["jobs"][0]["fileName"] = std::string("a\0b", 3); }), kInvalidEntry},
        {"capitalised status", with([](auto& t) { t["jobs"][0]["status"] = "Submitted"; }),
         kInvalidEntry},
        {"time too late", with([](auto& t) { t["jobs"][0]["createdAt"] = 8640000000000001ULL; }),
         kInvalidEntry},
        {"bad job id", with([](auto& t) { t["jobs"][0]["id"] = "job 1"; }), kInvalidEntry},
        {"duplicate job ids", with([](auto& t) { t["jobs"][1]["id"] = "job-1"; }),
         "Saved print history contains duplicate identifiers. The settings file has been "
         "preserved."},
        {"invalid entry before duplicate", with([](auto& t) {
             // The second job now repeats an id and also has a bad status. Expecting the invalid
             // entry text fixes which message wins when both apply.
             t["jobs"][1]["id"] = "job-1";
             t["jobs"][1]["status"] = "x";
         }),
         kInvalidEntry},
    };
}

TEST(SavedState, RefusedFilesAnswerTheirTextAndStayUntouched) {
    for (const Refusal& c : refusals()) {
        // A new folder for every case makes the entry count below meaningful: one entry means that
        // no backup or temporary file was left behind.
        TempFolder temp;
        const auto path = temp / "state.json";
        write_file(path, c.content);
        const long long before = modified_ns(path);
        auto state = state::load_state(temp.path());
        ASSERT_FALSE(state.ok()) << c.what;
        EXPECT_TRUE(state.error().starts_with(c.error)) << c.what << ": " << state.error();
        // Recovery has to refuse the same file too, so the content and time are compared only
        // after both calls.
        EXPECT_FALSE(state::recover_pending_manual(temp.path()).ok()) << c.what;
        EXPECT_EQ(read_file(path), c.content) << c.what;
        // Equal content would not reveal a rewrite with the same bytes, but a changed modification
        // time does.
        EXPECT_EQ(modified_ns(path), before) << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1) << c.what;
    }
}

// These texts lie on the allowed side of the rules. A createdAt of 8640000000000000 loads, while
// the refusal list has 8640000000000001. Ids must be unique among presets and among jobs, but not
// across the two.
TEST(SavedState, AcceptedEdgesOfTheRules) {
    const std::string accepted[] = {
        with([](auto& t) { t["jobs"][0]["createdAt"] = 8640000000000000ULL; }),
        with([](auto& t) { t.erase("selectedPresetId"); }),
        with([](auto& t) { t["jobs"][0]["id"] = "p1"; }),  // a job may share a preset's id
        with([](auto& t) {
            for (const char* key : {"printerName", "copies", "filePath", "source"})
                t["jobs"][0].erase(key);
            t["unknown"] = {{"x", 1}};
            t["jobs"][0]["extra"] = true;
        }),
    };
    for (const std::string& content : accepted) {
        TempFolder temp;
        write_file(temp / "state.json", content);
        auto state = state::load_state(temp.path());
        EXPECT_TRUE(state.ok()) << state.error() << "\n" << content;
    }
}

TEST(SavedState, MissingJobKeysReadEmptyAndUnknownKeysGoAtTheNextSave) {
    TempFolder temp;
    write_file(temp / "state.json", with([](auto& t) {
                   for (const char* key : {"printerName", "copies", "filePath", "source"})
                       t["jobs"][0].erase(key);
                   t["unknown"] = 1;
               }));
    auto state = state::load_state(temp.path());
    ASSERT_TRUE(state.ok()) << state.error();
    EXPECT_EQ(state->jobs[0].copies, 0u);
    EXPECT_EQ(state->jobs[0].source, "");
    ASSERT_TRUE(state::save_state(temp.path(), *state).ok());
    const std::string saved = read_file(temp / "state.json");
    // One load and save is enough to lose the unknown key. The missing job keys, in contrast, are
    // written out with their empty values, printerName directly before copies.
    EXPECT_EQ(saved.find("unknown"), std::string::npos);
    EXPECT_NE(saved.find("\"printerName\": \"\",\n      \"copies\": 0,"), std::string::npos);
}

TEST(SavedState, SavingABrokenRecordWritesNothing) {
    TempFolder temp;
    write_file(temp / "state.json", json::dump_pretty(state_tree()));
    const std::string before = read_file(temp / "state.json");
    auto state = state::load_state(temp.path());
    ASSERT_TRUE(state.ok());
    // The record turns invalid only in memory, after a good load. Saving must apply the check that
    // loading does, and before it touches the file.
    state->selected_preset_id = "gone";
    auto saved = state::save_state(temp.path(), *state);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "The selected preset is missing from the settings file.");
    EXPECT_EQ(read_file(temp / "state.json"), before);
}

TEST(Recovery, InterruptedJobsBecomeUncertainAndTheFileIsWrittenOnce) {
    TempFolder temp;
    write_file(temp / "state.json", with([](auto& t) {
                   t["jobs"] =
                       json::Tree::array({job_tree("j1", "preparing"), job_tree("j2", "submitted"),
                                          job_tree("j3", "submitting"), job_tree("j4", "failed"),
                                          job_tree("j5", "uncertain")});
                   // A job from another source than manual shows that recovery goes by status
                   // here, not by source.
                   t["jobs"][2]["source"] = "assistant";
               }));
    ASSERT_TRUE(state::recover_pending_manual(temp.path()).ok());
    auto state = state::load_state(temp.path());
    ASSERT_TRUE(state.ok());
    const char* expected[] = {"uncertain", "submitted", "uncertain", "failed", "uncertain"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(state->jobs[i].status, expected[i]) << i;
    const std::string recovered =
        "Interrupted submission. Check the system print queue before a deliberate retry; no "
        "automatic reprint was started.";
    EXPECT_EQ(state->jobs[0].message, recovered);
    EXPECT_EQ(state->jobs[2].message, recovered);
    EXPECT_EQ(state->jobs[1].message, "Queued.");
    // This job was uncertain before recovery, so it keeps its own message; the new text goes to
    // the jobs whose status changed.
    EXPECT_EQ(state->jobs[4].message, "Queued.");

    const long long after_first = modified_ns(temp / "state.json");
    const std::string content = read_file(temp / "state.json");
    // The first run left no job in preparing or submitting, so the second has nothing to change
    // and must not write the file again.
    ASSERT_TRUE(state::recover_pending_manual(temp.path()).ok());
    EXPECT_EQ(modified_ns(temp / "state.json"), after_first);
    EXPECT_EQ(read_file(temp / "state.json"), content);
}

TEST(Recovery, NoFileStaysNoFile) {
    TempFolder temp;
    ASSERT_TRUE(state::recover_pending_manual(temp.path()).ok());
    EXPECT_FALSE(std::filesystem::exists(temp / "state.json"));
}

TEST(SavedState, UnreadableFileGivesTheSystemText) {
    TempFolder temp;
    // A directory in the file's place makes reading fail even for a user whom permission bits
    // would not stop. On Linux that error is EISDIR, number 21.
    std::filesystem::create_directory(temp / "state.json");
    auto state = state::load_state(temp.path());
    ASSERT_FALSE(state.ok());
    EXPECT_EQ(state.error(), "Could not read saved presets: Is a directory (os error 21)");
}

}  // namespace
