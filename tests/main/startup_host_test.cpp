// Start-up as the front end's process meets it, through the test host: one instance per data
// folder, and the recovery of jobs an earlier run left unfinished.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_host.hpp"

namespace {

using testing_support::read_file;
using testing_support::run_host;
using testing_support::TempDir;
using testing_support::TestHost;
using testing_support::write_file;

// Runs the host as a process of its own against a temporary data folder, plants files there before
// the start and reads them back after the end. TestHost keeps a process alive for one request
// after another, which the tests of two instances need; run_host sends its requests, lets the
// process end and hands back answers, exit code and error output. Most checks pair what the
// process says with what it left on disk, so that a refused or failed start is also shown to have
// changed nothing.
constexpr const char* kAlreadyRunning =
    "This CORVANTA application is already running. Use its existing window.\n";
// A request with a fixed reply: getting that reply shows that start-up is over and requests are
// served.
constexpr const char* kProbe = R"({"cmd":"auth_cancel"})";
constexpr const char* kProbeAnswer = R"({"ok":null})";

// CORVANTA_SOURCE_DIR has to be set when the tests run, because its value goes straight into the
// path.
std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(std::getenv("CORVANTA_SOURCE_DIR")) / "tests" / "main" /
           "fixtures" / name;
}

// GoogleTest builds this anew for each test, so no test sees the lock or the saved state of
// another.
class StartupHostTest : public ::testing::Test {
  protected:
    std::vector<std::string> arguments() const { return {"--data-dir", data.string()}; }

    TempDir home;
    // Declared after home because members are initialised in order and this one is derived from
    // it. Only the path is made here, not the folder.
    std::filesystem::path data = home.path() / "data";
};

TEST_F(StartupHostTest, SecondStartEndsWithTheTextWhileTheFirstRuns) {
    // The contents stand in for an existing lock file; finding them again at the end shows that
    // neither start truncated it.
    write_file(data / "print-app.lock", "abc");
    TestHost first(arguments(), home.path());
    // Waiting for the reply settles who holds the lock. Without it the second process could get
    // there first.
    ASSERT_EQ(first.request(kProbe), kProbeAnswer);

    auto second = run_host(arguments(), {}, home.path());
    EXPECT_NE(second.exit_code, 0);
    EXPECT_EQ(second.error_output, kAlreadyRunning);

    EXPECT_EQ(first.request(kProbe), kProbeAnswer) << "the first instance was disturbed";
    EXPECT_EQ(read_file(data / "print-app.lock"), "abc");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(first.error_output(), "");
}

// A killed process cannot tidy up, so the lock file is still there at the next start. The start
// has to succeed all the same: what refuses a second instance is a held lock, not the presence of
// the file.
TEST_F(StartupHostTest, StartAfterTheFirstWasKilledSucceeds) {
    TestHost first(arguments(), home.path());
    ASSERT_EQ(first.request(kProbe), kProbeAnswer);
    first.kill_hard();

    TestHost next(arguments(), home.path());
    EXPECT_EQ(next.request(kProbe), kProbeAnswer);
    EXPECT_EQ(next.wait(), 0);
}

TEST_F(StartupHostTest, WithoutADataFolderOptionUsesTheUsersDataFolder) {
    auto run = run_host({}, {kProbe}, home.path());
    EXPECT_EQ(run.answers, std::vector<std::string>{kProbeAnswer});
    EXPECT_EQ(run.exit_code, 0);
    // This is the default place under the home folder, and the lock file in it shows that start-up
    // really used it.
    EXPECT_TRUE(std::filesystem::exists(home.path() / ".local" / "share" / "com.corvanta.assist" /
                                        "print-app.lock"));
}

// The two files are compared as parsed JSON, so the layout may change but no value may, apart from
// the status and message of jobs 0 and 1.
TEST_F(StartupHostTest, InterruptedJobsBecomeUncertainAndNothingElseChanges) {
    write_file(data / "state.json", read_file(fixture("state-v1-interrupted-jobs.json")));
    auto run = run_host(arguments(), {kProbe}, home.path());
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    const auto before = nlohmann::json::parse(read_file(fixture("state-v1-interrupted-jobs.json")));
    auto after = nlohmann::json::parse(read_file(data / "state.json"));
    const std::string recovered =
        "Interrupted submission. Check the system print queue before a deliberate retry; no "
        "automatic reprint was started.";
    // Built from the fixture and not written out, so any field added to the fixture is compared
    // too.
    auto expected = before;
    for (int job : {0, 1}) {
        expected["jobs"][job]["status"] = "uncertain";
        expected["jobs"][job]["message"] = recovered;
    }
    EXPECT_EQ(after, expected);
}

TEST_F(StartupHostTest, StartUpDeletesUnnamedSpoolCopiesAndStaleTemporariesOnly) {
    auto saved = nlohmann::json::parse(read_file(fixture("state-v1-interrupted-jobs.json")));
    const std::filesystem::path named_temporary = data / "art" / ".write-5-1-5.tmp";
    // Job 2 now names a file that looks like a stale temporary. Being named in the history has to
    // save it from the clean-up.
    saved["jobs"][2]["filePath"] = named_temporary.string();
    write_file(data / "state.json", saved.dump(2));
    const std::filesystem::path spool = data / "manual-spool";
    const std::filesystem::path outside = home.path() / "outside";
    // The near misses matter most: notes.tmp lacks the .write- start, and .write-own-name.tmp has
    // that start but not the three groups after it that the deleted names have.
    const std::vector<std::filesystem::path> kept = {
        spool / "job-18f2a4c1b2d3e4f5-1a2b-3.pdf",  // an uncertain job's copy
        spool / "job-18f2a4c1b2d3e4f5-1a2b-2.png",
        named_temporary,
        data / "notes.tmp",
        data / ".write-own-name.tmp",
        outside / ".write-9-1-9.tmp",  // reached only through a link
    };
    // The draft lies two folders down, so the clean-up has to descend into subfolders and not only
    // look at the top.
    const std::vector<std::filesystem::path> deleted = {
        spool / "job-18f2a4c1b2d3e4f5-1a2b-0.pdf",  // its job has left the history
        data / ".write-18f2a4c1b2d3e4f5-1-7.tmp",
        data / "calibration" / "drafts" / ".write-3-2-1.tmp",
    };
    for (const auto& path : kept)
        write_file(path, "kept");
    for (const auto& path : deleted)
        write_file(path, "stale");
    // The file behind this link has a name of the deleted kind, so a clean-up that followed links
    // to folders would remove it from outside the data folder.
    std::filesystem::create_directory_symlink(outside, data / "linked");

    auto run = run_host(arguments(), {kProbe}, home.path());
    ASSERT_EQ(run.exit_code, 0) << run.error_output;

    for (const auto& path : kept)
        EXPECT_EQ(read_file(path), "kept") << path;
    for (const auto& path : deleted)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_directory(data / "calibration" / "drafts"));
}

TEST_F(StartupHostTest, WithoutAPrintSystemGetPrintersSaysItCouldNotBeReached) {
    const std::filesystem::path missing = home.path() / "no-scheduler.sock";
    // CUPS_SERVER points the CUPS library at a socket that does not exist, and CUPS_SERVERROOT
    // keeps the machine's own client configuration out. The host still starts and ends with 0: an
    // absent print system fails the request, not the process.
    TestHost host(arguments(), home.path(),
                  {{"CUPS_SERVER", missing.string()}, {"CUPS_SERVERROOT", home.path().string()}});
    EXPECT_EQ(host.request(R"({"cmd":"get_printers"})"),
              "{\"error\":\"The print system could not be reached: Host is down "
              "(0x00000502)\"}");
    EXPECT_EQ(host.wait(), 0);
}

// Opening a pipe for reading normally blocks until someone writes, and nobody does here. Start-up
// has to refuse the file at once instead, and leave the pipe in place.
TEST_F(StartupHostTest, AStateFileThatIsAPipeFailsStartUpWithoutWaiting) {
    std::filesystem::create_directories(data);
    ASSERT_EQ(::mkfifo((data / "state.json").c_str(), 0600), 0);
    auto run = run_host(arguments(), {kProbe}, home.path());
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(run.error_output, "Could not read saved presets: Invalid argument (os error 22)\n");
    EXPECT_TRUE(std::filesystem::is_fifo(data / "state.json"));
}

TEST_F(StartupHostTest, DamagedStateFailsStartUpAndStaysAsItWas) {
    const std::string damaged = read_file(fixture("state-v1-cut-off.json"));
    write_file(data / "state.json", damaged);
    auto run = run_host(arguments(), {kProbe}, home.path());
    EXPECT_NE(run.exit_code, 0);
    // One request was sent and the process ended without a reply, which shows as one empty answer.
    EXPECT_EQ(run.answers, std::vector<std::string>{""});
    // Only the start is compared, because the detail of the parse error follows it.
    EXPECT_TRUE(run.error_output.starts_with(
        "Saved presets could not be read. The original file has been preserved: "))
        << run.error_output;
    EXPECT_EQ(read_file(data / "state.json"), damaged);

    // The failed start gave its lock up again.
    auto again = run_host(arguments(), {}, home.path());
    // A lock still held would give the text about a running application here instead of the same
    // read error.
    EXPECT_EQ(again.error_output, run.error_output);
}

}  // namespace
