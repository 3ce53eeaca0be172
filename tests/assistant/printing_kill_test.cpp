// The host ending while a received job prints: killed with SIGKILL, the record stays "submitting"
// on disk and the next run shows it for review and never prints it again; ended by the end of its
// input, it exits 0 with the record "submitted" or still "submitting".
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "assistant/support_receiver.hpp"
#include "platform/crypto_sha256.hpp"
#include "state/atomic_write.hpp"
#include "support/file_content.hpp"
#include "support/test_host.hpp"

namespace {

using receiver_test::Json;
using testing_support::TestHost;

const std::string interrupted =
    "Submission was interrupted. Check the computer queue before reprinting.";

// An empty line means that the host gave no answer. It is turned into an error object so that the
// check reports the command's name and parsing does not throw. The whole answer is returned, and
// callers take "ok" from it themselves.
Json call(TestHost& host, const std::string& command, const Json& arguments) {
    const std::string line = host.request(Json{{"cmd", command}, {"args", arguments}}.dump());
    const Json answer = line.empty() ? Json{{"error", "no answer"}} : Json::parse(line);
    EXPECT_TRUE(answer.contains("ok")) << command << ": " << answer.dump();
    return answer;
}

// The folder must stay the first member: the two paths are built from it, and members are
// initialised in the order of declaration. Two hosts given the same Home share the journal, the
// spool and the saved state, as two runs of one installation would.
struct Home {
    testing_support::TempDir folder;
    std::filesystem::path data = folder / "data";
    std::filesystem::path dialogs = folder / "dialogs.jsonl";
    std::vector<std::string> arguments() const {
        return {"--data-dir", data.string(), "--dialogs", dialogs.string()};
    }
};

// Goes through the host's own commands: finds the printer by name, since its id is not known
// beforehand, saves a preset for it, then opens the print settings so that the preset can print.
std::string ready_preset(TestHost& host) {
    std::string printer;
    const Json printers = call(host, "get_printers", Json::object());
    for (const Json& found : printers.at("ok"))
        if (found.at("name") == "office")
            printer = found.at("id");
    EXPECT_FALSE(printer.empty()) << printers.dump();
    const Json preset = call(host, "save_preset",
                             {{"preset",
                               {{"name", "Office"},
                                {"printerId", printer},
                                {"scalePercent", 100},
                                {"offsetXMm", 0},
                                {"offsetYMm", 0}}}})
                            .at("ok");
    // Each test writes one settings entry into the dialogs file, and this is the only call that
    // opens the dialog in that test.
    call(host, "open_print_settings", {{"presetId", preset.at("id")}});
    return preset.at("id");
}

bool start_receiver(TestHost& host, const std::string& preset) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const Json answer = call(
            host, "assistant_start",
            {{"port", receiver_test::unused_port()}, {"allowLan", false}, {"presetIds", {preset}}});
        if (answer.contains("ok"))
            return true;
        if (answer.value("error", "").find("Address already in use") == std::string::npos)
            return false;
    }
    return false;
}

// A queued job of many pages (a long print), written as the upload route writes it.
std::filesystem::path queue_job(const Home& home, const std::string& id, const std::string& preset,
                                std::uint64_t created_at) {
    // The artwork comes before the record. The receiver is already running and may claim the job
    // as soon as the record appears, so the file must be complete by then.
    const auto artwork = home.data / "assistant-spool" / (id + ".pdf");
    std::filesystem::create_directories(artwork.parent_path());
    // Sixty pages stretch the print, so that "submitting" lasts long enough to be seen and
    // interrupted.
    manual::write_pdf(artwork, 60, 210, 297);
    const std::string sha = platform::sha256_hex(testing_support::read_file(artwork));
    const Json record{{"acceptMarginClipping", true},
                      {"createdAt", created_at},
                      {"file", artwork.string()},
                      {"id", id},
                      {"message", "Saved on this computer and waiting to print."},
                      {"presetId", preset},
                      {"presetName", "Office"},
                      {"sha256", sha},
                      {"signature", preset + ":1:" + sha},
                      {"status", "queued"}};
    const auto path = home.data / "assistant-journal" / (id + ".json");
    std::filesystem::create_directories(path.parent_path());
    // Written atomically because the worker scans the folder meanwhile and must not meet half a
    // record.
    EXPECT_TRUE(state::atomic_write(path, record.dump()));
    return path;
}

// The record's status once it left "queued"; "" when it did not in time.
std::string status_after_queued(const std::filesystem::path& record) {
    // The steady clock keeps the limit of a minute independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // Parsing without exceptions turns unusable content into a value that is no object, and
        // the next round reads the file again. A missing status counts as "queued" for the same
        // reason.
        const Json stored = Json::parse(testing_support::read_file(record), nullptr, false);
        if (stored.is_object() && stored.value("status", "queued") != "queued")
            return stored.at("status");
        // The short pause matters: a print can be over quickly, and a slow poll would see
        // "submitted" without ever seeing "submitting".
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "";
}

TEST(PrintingKill, AJobInterruptedByAKillIsReviewedAndNeverPrintedAgain) {
    manual::use_test_printers();
    Home home;
    testing_support::write_file(home.dialogs, receiver_test::a4_settings + "\n");
    std::filesystem::path killed_record;
    {
        // The inner scope ends the first host completely before a second one opens the same data
        // folder.
        TestHost host(home.arguments(), home.folder.path());
        const std::string preset = ready_preset(host);
        ASSERT_TRUE(start_receiver(host, preset));
        // The kill must land while the print runs; a print that ended first is tried again.
        for (int attempt = 0; attempt < 5 && killed_record.empty(); ++attempt) {
            // Every attempt has its own id, so a job that finished too early stays behind as
            // "submitted" and the next one starts fresh.
            const auto record =
                queue_job(home, "long-" + std::to_string(attempt), preset, 1000 + attempt);
            const std::string status = status_after_queued(record);
            if (status == "submitting") {
                // SIGKILL cannot be caught, so the host gets no chance to tidy up or change the
                // record.
                host.kill_hard();
                killed_record = record;
            } else {
                ASSERT_EQ(status, "submitted");
            }
        }
        ASSERT_FALSE(killed_record.empty()) << "every print ended before the kill";
        // A process ended by a signal is reported in the shell's manner, 128 plus the signal
        // number; for SIGKILL, 9, that is 137.
        EXPECT_EQ(host.wait(), 128 + SIGKILL);
    }
    const std::string on_disk = testing_support::read_file(killed_record);
    EXPECT_EQ(Json::parse(on_disk).at("status"), "submitting");
    // Counted after the kill, because the interrupted job may or may not have reached the printer
    // already. Only what the second run adds is of interest.
    const std::size_t documents = manual::received_documents("office").size();

    TestHost again(home.arguments(), home.folder.path());
    // The preset was saved by the first run and is taken from the record, so no new one is made
    // and the interrupted job's preset is allowed again. Without that the worker would have a
    // plain reason to leave the job alone.
    const std::string preset = Json::parse(on_disk).at("presetId");
    ASSERT_TRUE(start_receiver(again, preset));
    // Several of the worker's scans.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const Json jobs = call(again, "assistant_jobs", Json::object()).at("ok");
    const std::string killed_id = Json::parse(on_disk).at("id");
    // Searched by id, since earlier attempts that finished may be in the list as well.
    const auto listed = std::find_if(jobs.begin(), jobs.end(),
                                     [&](const Json& job) { return job.at("id") == killed_id; });
    ASSERT_NE(listed, jobs.end());
    EXPECT_EQ(listed->at("status"), "review");
    EXPECT_EQ(listed->at("message"), interrupted);
    EXPECT_FALSE(listed->contains("file"));
    // The stored record still says "submitting"; "review" exists only in the answer.
    EXPECT_EQ(testing_support::read_file(killed_record), on_disk);
    EXPECT_EQ(manual::received_documents("office").size(), documents);
    // The end of its input is the host's signal to finish in the normal way.
    again.close_input();
    EXPECT_EQ(again.wait(), 0) << again.error_output();
}

// The input closes as soon as the job has left "queued", so the end falls during the print or just
// after it.
TEST(PrintingKill, TheEndOfInputWhileAJobPrintsExitsCleanly) {
    manual::use_test_printers();
    Home home;
    testing_support::write_file(home.dialogs, receiver_test::a4_settings + "\n");
    TestHost host(home.arguments(), home.folder.path());
    const std::string preset = ready_preset(host);
    ASSERT_TRUE(start_receiver(host, preset));
    const auto record = queue_job(home, "long", preset, 1000);
    const std::string status = status_after_queued(record);
    host.close_input();
    EXPECT_EQ(host.wait(), 0) << host.error_output();
    const std::string after = Json::parse(testing_support::read_file(record)).at("status");
    // Both results are right, depending on whether the print or the exit came first. A record back
    // at "queued" would be wrong, since the next run would print it again. The earlier status is
    // only there for the failure text.
    EXPECT_TRUE(after == "submitted" || after == "submitting") << status << " then " << after;
}

}  // namespace
