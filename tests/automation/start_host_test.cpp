// start_automation through the test host against the test printers: a PDF dropped into the
// incoming folder is printed once after it stopped changing, archived under its name, and nothing
// of the run is left behind after stop_automation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "scratch.hpp"
#include "session_state.hpp"
#include "support/manual_session.hpp"
#include "support/plain_writer.hpp"

namespace {

using automation_test::names_in;
using automation_test::read_file;
using automation_test::Scratch;
using automation_test::wait_for;
using automation_test::write_file;
using manual::Json;

using automation_test::settings_ok;
// Compared as a whole string, so a changed word or full stop in the host's message fails the test.
const std::string kArchived =
    "Archived after submission to the operating system. Physical printing is not confirmed.";

// A run's snapshot is recognised by its name prefix alone. names_in throws when the folder is
// missing, so "snapshots" has to exist even where the answer is expected to be false.
bool has_snapshot_of_run(const std::filesystem::path& data) {
    for (const std::string& name : names_in(data / "snapshots"))
        if (name.starts_with("automation-snapshot-"))
            return true;
    return false;
}

// One preset of the photo queue with saved settings, and the folders of its run.
struct OnePresetRun {
    // The constructor opens one settings dialog and so needs one scripted answer. A test that
    // opens a second dialog passes two.
    explicit OnePresetRun(const std::vector<std::string>& dialog_answers = {settings_ok})
        : session(dialog_answers) {
        id = session.new_preset("Photo 6x8", "photo").at("id");
        session.ok("open_print_settings", {{"presetId", id}});
    }
    // Tests that fill incoming before the start pass true. Tests that drop files into a running
    // automation keep the default.
    Json config(bool include_existing = false) const {
        return {{"presetId", id},
                {"presetIds", Json::array()},
                {"incomingFolder", incoming},
                {"sentFolder", sent},
                {"includeExisting", include_existing}};
    }

    // The order of these members matters. `incoming` and `sent` are initialised through `scratch`,
    // so it comes first, and destruction in reverse order ends the session before the folders are
    // removed. The tests' structured bindings also take the members by position, so a new or moved
    // member has to be matched there.
    Scratch scratch;
    std::string incoming = scratch.folder("in");
    std::string sent = scratch.folder("sent");
    manual::Session session;
    std::string id;
};

TEST(StartAutomationHost, OnePdfIsPrintedOnceArchivedAndTheRunLeavesNothingBehind) {
    OnePresetRun run;
    auto& [scratch, incoming, sent, session, id] = run;
    // Counted before the run, because the checks compare against this number and not against zero.
    // Documents the queue received earlier do not matter then.
    const std::size_t documents_before = manual::received_documents("photo").size();

    const Json config = run.config();
    const Json started = session.ok("start_automation", {{"config", config}});
    EXPECT_EQ(started.at("running"), true);
    EXPECT_EQ(started.at("stopping"), false);
    EXPECT_EQ(started.at("error"), nullptr);
    EXPECT_EQ(started.at("activePresetIds"), Json::array({id}));
    EXPECT_EQ(started.at("activePresetId"), id);
    EXPECT_EQ(started.at("activePresetName"), "Photo 6x8");
    // The state gives the configuration back unchanged, including the empty "presetIds", while
    // "activePresetIds" above names the one preset that "presetId" selected.
    EXPECT_EQ(started.at("config"), config);
    EXPECT_TRUE(has_snapshot_of_run(session.data()));

    // The PDF is written next to the incoming folder and moved in with a rename, so it appears
    // there complete. Both places are below the same scratch folder, which keeps the rename within
    // one file system.
    const std::filesystem::path written = scratch / "drop.pdf";
    manual::write_pdf(written, 1, 100, 150);
    const std::string bytes = read_file(written);
    // Taken before the rename, so the measured time covers the whole stay in incoming. It ends
    // with the poll that saw the archived row and so includes up to one polling pause of 100 ms.
    const auto dropped_at = std::chrono::steady_clock::now();
    std::filesystem::rename(written, std::filesystem::path(incoming) / "drop.pdf");

    // The test for an empty list comes first, since at(0) throws on an empty array. wait_for also
    // returns after its last try, so the result still has to be checked below.
    const Json printed = wait_for(session, [](const Json& state) {
        return !state.at("activity").empty() &&
               state.at("activity").at(0).at("status") == "archived";
    });
    const auto archived_after = std::chrono::steady_clock::now() - dropped_at;
    // An ASSERT, because the row is read by index next.
    ASSERT_EQ(printed.at("activity").size(), 1u) << printed;
    const Json& row = printed.at("activity").at(0);
    EXPECT_EQ(row.at("status"), "archived");
    EXPECT_EQ(row.at("message"), kArchived);
    EXPECT_EQ(row.at("fileName"), "drop.pdf");
    // A file that was complete from the start still waits at least three seconds before it is
    // archived.
    EXPECT_GE(archived_after, std::chrono::seconds(3));
    const auto documents = manual::received_documents("photo");
    EXPECT_EQ(documents.size(), documents_before + 1);
    EXPECT_EQ(names_in(sent), std::vector<std::string>{"drop.pdf"});
    // The archived file is the dropped one byte for byte, not a rendered version of it.
    EXPECT_EQ(read_file(std::filesystem::path(sent) / "drop.pdf"), bytes);
    EXPECT_TRUE(names_in(incoming).empty());
    EXPECT_TRUE(names_in(session.data() / "automation-spool").empty());

    // The stop answers before the run has ended: it still reads as running, now with "stopping"
    // set. The end is seen by polling.
    const Json stopping = session.ok("stop_automation", Json::object());
    EXPECT_EQ(stopping.at("running"), true);
    EXPECT_EQ(stopping.at("stopping"), true);
    const Json idle = wait_for(session, [](const Json& state) { return !state.at("running"); });
    EXPECT_EQ(idle.at("running"), false);
    EXPECT_EQ(idle.at("stopping"), false);
    EXPECT_EQ(idle.at("error"), nullptr);
    // The snapshot seen after the start is gone once the run is idle, and the unchanged document
    // count shows that stopping printed nothing more.
    EXPECT_FALSE(has_snapshot_of_run(session.data()));
    EXPECT_EQ(manual::received_documents("photo").size(), documents_before + 1);

    // The lease is free as soon as the run reads idle: a new start is accepted at once.
    const Json again = session.ok("start_automation", {{"config", config}});
    EXPECT_EQ(again.at("running"), true);
    session.ok("stop_automation", Json::object());
    wait_for(session, [](const Json& state) { return !state.at("running"); });
}

}  // namespace

namespace {

// The answer to a second start and to saving the configuration during a run, even when the
// configuration sent is the one already running.
const std::string kStopFirst = "Stop automated printing before changing its configuration.";
const std::string kInUse =
    "This preset is in use by automated printing. Stop automation before editing its settings or "
    "deleting it.";

// The run's preset and configuration are locked while it runs, and free again once it stopped.
TEST(StartAutomationHost, ARunRefusesChangesToItsConfigurationAndItsPreset) {
    // The constructor uses the first answer. The second is for the dialog of the other preset, so
    // the refused open_print_settings in between must not use it up.
    OnePresetRun run({settings_ok, settings_ok});
    auto& [scratch, incoming, sent, session, id] = run;
    // On the same printer as the running preset: what is locked is the preset, not its queue.
    const std::string other = session.new_preset("Other", "photo").at("id");
    const Json config = run.config();
    session.ok("start_automation", {{"config", config}});
    // lock_is_free asks through flock(1) in a child process, so it sees the lock as another app
    // instance would.
    const std::string lock = (session.data() / "automation.lock").string();

    EXPECT_FALSE(automation_test::lock_is_free(lock));
    EXPECT_EQ(session.error("start_automation", {{"config", config}}), kStopFirst);
    EXPECT_EQ(session.error("save_automation_config", {{"config", config}}), kStopFirst);
    // The same edit is accepted after the stop, which shows that the refusal comes from the run
    // and not from a value in it.
    const Json edit = {{"id", id},
                       {"name", "Renamed"},
                       {"printerId", session.printer_id("photo")},
                       {"scalePercent", 100},
                       {"offsetXMm", 0},
                       {"offsetYMm", 0}};
    EXPECT_EQ(session.error("save_preset", {{"preset", edit}}), kInUse);
    EXPECT_EQ(session.error("open_print_settings", {{"presetId", id}}), kInUse);
    EXPECT_EQ(session.error("delete_preset", {{"presetId", id}}), kInUse);
    session.ok("open_print_settings", {{"presetId", other}});

    session.ok("stop_automation", Json::object());
    wait_for(session, [](const Json& state) { return !state.at("running"); });
    // Checked as soon as the state reads idle: the lock has to be free by then, not some time
    // later.
    EXPECT_TRUE(automation_test::lock_is_free(lock));
    session.ok("save_automation_config", {{"config", config}});
    EXPECT_EQ(session.ok("save_preset", {{"preset", edit}}).at("name"), "Renamed");
    // Comes last, because it removes the preset that the calls above name.
    session.ok("delete_preset", {{"presetId", id}});
}

}  // namespace

namespace {

// With one preset a file that does not fit fails on its own: it stays in incoming, is not retried,
// and the next file prints.
TEST(StartAutomationHost, WithOnePresetAnOversizedPdfFailsAndTheNextFilePrints) {
    OnePresetRun run;
    auto& [scratch, incoming, sent, session, id] = run;
    const std::size_t documents_before = manual::received_documents("photo").size();
    // Both files are in place before the start, so existing files have to be included.
    const Json config = run.config(true);
    manual::write_pdf(std::filesystem::path(incoming) / "a-big.pdf", 1, 300, 400);
    manual::write_pdf(std::filesystem::path(incoming) / "b-small.pdf", 1, 100, 150);
    session.ok("start_automation", {{"config", config}});

    // Two rows are needed, since the failed file has a row of its own. The later file is expected
    // at index 0 and the earlier one at index 1, so "b-small.pdf" comes before "a-big.pdf".
    const Json state = wait_for(session, [](const Json& current) {
        return current.at("activity").size() == 2 &&
               current.at("activity").at(0).at("status") == "archived";
    });
    ASSERT_EQ(state.at("activity").size(), 2u) << state;
    const Json& big = state.at("activity").at(1);
    EXPECT_EQ(big.at("fileName"), "a-big.pdf");
    EXPECT_EQ(big.at("status"), "failed");
    EXPECT_EQ(big.at("message"),
              "Artwork exceeds the selected paper or its fit could not be verified. The file "
              "remains in incoming. Review it in Manual; it will not be retried automatically.");
    EXPECT_EQ(state.at("activity").at(0).at("fileName"), "b-small.pdf");
    // The failure belongs to the row alone: the run goes on and its own error stays null.
    EXPECT_EQ(state.at("running"), true);
    EXPECT_EQ(state.at("error"), nullptr);
    EXPECT_EQ(names_in(incoming), std::vector<std::string>{"a-big.pdf"});
    EXPECT_EQ(names_in(sent), std::vector<std::string>{"b-small.pdf"});
    // One more document for two files: nothing of the oversized one reached the queue.
    EXPECT_EQ(manual::received_documents("photo").size(), documents_before + 1);
    session.ok("stop_automation", Json::object());
    wait_for(session, [](const Json& current) { return !current.at("running"); });
}

}  // namespace

namespace {

// A name already taken in sent/ is never replaced: the copy gets the entry's numbered name.
TEST(StartAutomationHost, ATakenArchiveNameGetsTheNumberedNameAndTheOtherFileStays) {
    OnePresetRun run;
    auto& [scratch, incoming, sent, session, id] = run;
    write_file(std::filesystem::path(sent) / "a.pdf", "other content");
    manual::write_pdf(std::filesystem::path(incoming) / "a.pdf", 1, 100, 150);
    // Read before the start, because the run moves the file out of incoming.
    const std::string bytes = read_file(std::filesystem::path(incoming) / "a.pdf");
    session.ok("start_automation", {{"config", run.config(true)}});

    const Json state = wait_for(session, [](const Json& current) {
        return !current.at("activity").empty() &&
               current.at("activity").at(0).at("status") == "archived";
    });
    ASSERT_EQ(state.at("activity").size(), 1u) << state;
    // The id is known only from the state, so the expected name is built from it. An entry with id
    // "e1" gives "a (e1-0).pdf".
    const std::string entry_id = state.at("activity").at(0).at("id");
    const std::string numbered = "a (" + entry_id + "-0).pdf";
    // names_in sorts by byte, and a space sorts before a dot, so the numbered name comes first.
    EXPECT_EQ(names_in(sent), (std::vector<std::string>{"a (" + entry_id + "-0).pdf", "a.pdf"}));
    EXPECT_EQ(read_file(std::filesystem::path(sent) / "a.pdf"), "other content");
    EXPECT_EQ(read_file(std::filesystem::path(sent) / numbered), bytes);
    session.ok("stop_automation", Json::object());
    wait_for(session, [](const Json& current) { return !current.at("running"); });
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// Writes `bytes` to `path` in ten pieces, one every half second.
void append_slowly(const std::filesystem::path& path, const std::string& bytes) {
    // The added 1 keeps the step above zero and the number of pieces at ten or fewer. With 1000
    // bytes a piece is 101, which gives nine full pieces and a last one of 91.
    const std::size_t piece = bytes.size() / 10 + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // Opened and closed again for each piece, so between pieces nothing holds the file open.
        // What shows that it is unfinished is that it keeps growing.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << bytes.substr(at, piece);
        out.close();
        // The pause also follows the last piece, so the function returns half a second after the
        // last write.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

// Each file is printed exactly once, and only after it stopped changing and its writer let go.
TEST(StartAutomationHost, AFileIsTakenOnlyOnceItIsStableAndClosed) {
    OnePresetRun run;
    auto& [scratch, incoming, sent, session, id] = run;
    const std::size_t documents_before = manual::received_documents("photo").size();
    const std::filesystem::path in(incoming);
    // The model lies outside incoming, so it is not itself a file for the run to take.
    manual::write_pdf(scratch / "model.pdf", 1, 100, 150);
    const std::string bytes = read_file(scratch / "model.pdf");
    session.ok("start_automation", {{"config", run.config()}});

    // Filled by the writer threads under the mutex. The test reads it without the lock, but only
    // after joining them.
    std::map<std::string, Clock::time_point> settled;
    std::mutex settled_lock;
    const auto settle = [&](const std::string& name) {
        const std::lock_guard held(settled_lock);
        settled[name] = Clock::now();
    };
    std::vector<std::thread> writers;
    writers.emplace_back([&] {
        append_slowly(in / "appended.pdf", bytes);
        settle("appended.pdf");
    });
    writers.emplace_back([&] {
        // The content is complete at once and the writer stays open for eight seconds more, well
        // past the three seconds a finished file waits. The time is noted before the writer is
        // destroyed at the end of the lambda, so it is not later than the moment the file is let
        // go.
        write_file(in / "held.pdf", bytes);
        testing_support::PlainWriter writer(in / "held.pdf");
        std::this_thread::sleep_for(std::chrono::seconds(8));
        settle("held.pdf");
    });
    // Three forms of temporary name: an added ending, a leading dot and an inner ".tmp". Six
    // seconds would be long enough for the content to count as stable, so it is the name that has
    // to hold the file back.
    for (const std::string temporary : {"x.pdf.part", ".y.pdf", "z.tmp.pdf"}) {
        // `temporary` is captured by value because the loop variable ends with its turn while the
        // thread still runs.
        writers.emplace_back([&, temporary] {
            write_file(in / temporary, bytes);
            std::this_thread::sleep_for(std::chrono::seconds(6));
            const std::string final_name = temporary == "x.pdf.part" ? "x.pdf"
                                           : temporary == ".y.pdf"   ? "y.pdf"
                                                                     : "z.pdf";
            // Noted before the rename: the other way round, a file could be seen as archived
            // before its time was set.
            settle(final_name);
            std::filesystem::rename(in / temporary, in / final_name);
        });
    }

    std::map<std::string, Clock::time_point> archived;
    Json state;
    // Not wait_for, since the time at which each file first shows as archived is needed.
    // `archived` keeps the first sighting of a name, and the loop ends with five names or after
    // 600 tries.
    for (int tries = 0; tries < 600 && archived.size() < 5; ++tries) {
        state = session.ok("get_automation_state", Json::object());
        for (const Json& row : state.at("activity"))
            if (row.at("status") == "archived" && !archived.contains(row.at("fileName")))
                archived[row.at("fileName")] = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Joined before the first check: an ASSERT that left the test with a joinable thread would end
    // the whole program.
    for (std::thread& writer : writers)
        writer.join();
    const std::vector<std::string> names{"appended.pdf", "held.pdf", "x.pdf", "y.pdf", "z.pdf"};
    // Exactly one row per final name, so no temporary name got a row and no file was taken twice.
    EXPECT_EQ(state.at("activity").size(), names.size()) << state;
    for (const std::string& name : names) {
        ASSERT_TRUE(archived.contains(name)) << name << state;
        EXPECT_GT(archived[name], settled[name]) << name;
        EXPECT_EQ(read_file(std::filesystem::path(sent) / name), bytes) << name;
    }
    EXPECT_EQ(manual::received_documents("photo").size(), documents_before + names.size());
    EXPECT_TRUE(names_in(incoming).empty());
    session.ok("stop_automation", Json::object());
    wait_for(session, [](const Json& current) { return !current.at("running"); });
}

}  // namespace

namespace {

// Another process's run holds the lease: the start answers so and writes nothing.
TEST(StartAutomationHost, AStartWhileAnotherProcessHoldsTheLeaseChangesNothing) {
    OnePresetRun run;
    auto& [scratch, incoming, sent, session, id] = run;
    // The file may or may not exist before the start. Both its presence and its content are
    // compared afterwards, which covers either case.
    const std::filesystem::path journal = session.data() / "automation.json";
    const bool had_journal = std::filesystem::exists(journal);
    const std::string before = had_journal ? read_file(journal) : "";
    {
        // The lock is held by a child process, so the host meets a foreign holder. The inner block
        // ends the lease before the files are looked at.
        const automation_test::OtherProcessLease other(session.data() / "automation.lock");
        EXPECT_EQ(session.error("start_automation", {{"config", run.config()}}),
                  "Automated printing is already running in another app instance.");
    }
    EXPECT_EQ(std::filesystem::exists(journal), had_journal);
    EXPECT_EQ(had_journal ? read_file(journal) : "", before);
    EXPECT_EQ(session.ok("get_automation_state", Json::object()).at("running"), false);
    EXPECT_FALSE(has_snapshot_of_run(session.data()));
}

}  // namespace
