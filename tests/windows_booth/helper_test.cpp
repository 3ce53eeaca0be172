// The gateway to the rendering helper, with a fake "node" first on PATH: what it is handed, how its
// output and exit code become the answer, the error file, a missing program, the actions that start
// nothing, and a helper that does not end in time.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "booth/helper.hpp"
#include "support/file_content.hpp"
#include "support/peak_memory.hpp"
#include "support/temp_folder.hpp"

namespace {

using json::Tree;
using namespace std::chrono_literals;

// The answer whenever standard output does not hold exactly one JSON value, whatever the exit code
// was.
const std::string kNoJson =
    "Windows layout component could not start. Your original photos are preserved.";

// Each test writes its own "node" script, runs the gateway on a real runtime and compares the
// answer with what the script left on disk.
class HelperTest : public ::testing::Test {
  protected:
    // The fake's folder comes first on PATH so that it wins over an installed node. The system
    // folders stay because the scripts use head, tr and sleep.
    void SetUp() override {
        std::filesystem::create_directories(bin());
        std::filesystem::create_directories(work());
        ::setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
    }

    std::filesystem::path bin() const { return folder / "bin"; }
    std::filesystem::path work() const { return folder / "work"; }
    std::filesystem::path resources() const { return folder / "resources"; }
    std::filesystem::path argv_record() const { return folder / "argv.txt"; }

    // A "node" that records its arguments, one a line, then runs `body`.
    void fake_node(const std::string& body) {
        const auto node = bin() / "node";
        // The arguments are written before `body` runs, so they are on record even if the body
        // fails or hangs. Each run overwrites the record, and a missing record means that no
        // script started.
        testing_support::write_file(
            node, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                      argv_record().string() + "'\n" + body + "\n");
        // Without the execute bit the file would not be started as a program.
        std::filesystem::permissions(node, std::filesystem::perms::owner_all);
    }

    // Blocks the test thread until the coroutine on the runtime has answered.
    Result<Tree> call(const std::string& action, std::chrono::milliseconds limit = 20s) {
        std::promise<Result<Tree>> answered;
        auto answer = answered.get_future();
        booth::HelperCall helper_call{action, work(), R"({"photos":["a b.jpg"]})", limit};
        runtime->spawn(
            deliver(booth::helper(*runtime, resources(), std::move(helper_call)), &answered));
        // Sixty seconds is well above the default limit of twenty, so the gateway's own time limit
        // acts first and this one catches only a call that never answers.
        if (answer.wait_for(60s) != std::future_status::ready)
            throw std::runtime_error("the helper call never answered");
        return answer.get();
    }

    // The task is taken by value and so lives in the coroutine's frame, while the promise is only
    // pointed to and has to outlive the delivery.
    static platform::Task<void> deliver(platform::Task<Result<Tree>> task,
                                        std::promise<Result<Tree>>* answered) {
        answered->set_value(co_await std::move(task));
    }

    // Stops the runtime while the work folder still exists, as the members are destroyed only
    // after this.
    void TearDown() override { runtime->stop(); }

    testing_support::TempFolder folder;
    std::shared_ptr<platform::AsyncRuntime> runtime = std::make_shared<platform::AsyncRuntime>();
};

// Success becomes an empty string, which lets the tables below use an empty message for "answers a
// value".
std::string error_of(const Result<Tree>& answer) {
    return answer ? "" : answer.error();
}

TEST_F(HelperTest, TheHelperIsHandedTheScriptTheActionTheWorkFolderAndTheRequest) {
    // The blanks around the object show that surrounding white space does not spoil the answer.
    fake_node(R"(printf ' {"products":[],"x":1} ')");
    const Result<Tree> answer = call("render");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, Tree::parse(R"({"products":[],"x":1})"));
    // One line for each argument: the request stays a single argument in spite of its blank and
    // quotation marks, so no shell has split it.
    EXPECT_EQ(testing_support::read_file(argv_record()),
              (resources() / "windows" / "renderer.cjs").string() + "\nrender\n" + work().string() +
                  "\n" + R"({"photos":["a b.jpg"]})" + "\n");
    // A run that answers JSON and prints no error text leaves no error file behind.
    EXPECT_FALSE(std::filesystem::exists(work() / "windows-component-error.txt"));
}

TEST_F(HelperTest, OutputAndExitCodeMakeTheAnswer) {
    struct Row {
        std::string what;
        std::string body;
        std::string message;  // empty: answers the printed value
    };
    // An error counts only as text: {"error":5} falls back to the general message. Output without
    // JSON gives the same answer for exit 0 and exit 1, and a bare string or null is a valid
    // value.
    const std::vector<Row> rows{
        {"an error text and exit 1", R"(printf '{"error":"boom"}'; exit 1)", "boom"},
        {"an error number and exit 1", R"(printf '{"error":5}'; exit 1)", "Windows layout failed."},
        {"no error key and exit 2", R"(printf '[1]'; exit 2)", "Windows layout failed."},
        {"nothing and exit 1", "exit 1", kNoJson},
        {"nothing and exit 0", "exit 0", kNoJson},
        {"two values", "printf '{} {}'", kNoJson},
        {"any value and exit 0", "printf '\"done\"'", ""},
        {"null and exit 0", "printf null", ""},
    };
    for (const Row& row : rows) {
        fake_node(row.body);
        const Result<Tree> answer = call("composite");
        EXPECT_EQ(error_of(answer), row.message) << row.what;
    }
}

TEST_F(HelperTest, WithoutJsonTheFirst64KiBOfStandardErrorStay) {
    // 65,536 times "e" and then 34,464 times "f" make 100,000 bytes, so a file that kept the end,
    // or one byte too many, would contain an "f".
    fake_node(
        "head -c 65536 /dev/zero | tr '\\000' e >&2; head -c 34464 /dev/zero | tr '\\000' f >&2");
    EXPECT_EQ(error_of(call("templateExport")), kNoJson);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 64 KiB.
    EXPECT_TRUE(testing_support::read_file(work() / "windows-component-error.txt") ==
                std::string(65'536, 'e'));
}

// A flood on either stream is capped, not held: the host's memory stays near where it was.
TEST_F(HelperTest, AFloodOnEitherStreamIsCappedAndAnswersNoJson) {
    struct Row {
        std::string what;
        std::string body;
        std::size_t error_file_bytes;
    };
    // The first row overfills standard error and keeps 65,536 bytes of it. The second overfills
    // standard output, so the error file holds just the seven bytes of "started".
    const std::vector<Row> rows{
        {"512 MiB to standard error, exit 1", "head -c 536870912 /dev/zero >&2; exit 1", 65'536},
        {"512 MiB to standard output", "printf 'started' >&2; head -c 536870912 /dev/zero", 7},
    };
    // 128 MiB is a quarter of the 512 MiB flood: buffering a whole stream would exceed it, while
    // ordinary allocations have room.
    constexpr long kAllowedGrowthKib = 128 * 1024;
    for (const Row& row : rows) {
        fake_node(row.body);
        std::string message;
        const long grown_kib =
            peak_memory::peak_above_start_kib([&] { message = error_of(call("render")); });
        EXPECT_EQ(message, kNoJson) << row.what;
        EXPECT_LE(grown_kib, kAllowedGrowthKib) << row.what;
        EXPECT_EQ(std::filesystem::file_size(work() / "windows-component-error.txt"),
                  row.error_file_bytes)
            << row.what;
    }
}

TEST_F(HelperTest, AMissingProgramCannotStart) {
    ::setenv("PATH", bin().string().c_str(), 1);
    // The bin folder is now all of PATH and no script was written to it, so the system's "not
    // found" text ends up in the answer.
    EXPECT_EQ(error_of(call("demo")),
              "Could not start Windows layout component: No such file or directory");
}

TEST_F(HelperTest, ActionsThatAreNotServedStartNothing) {
    fake_node(R"(printf '{}')");
    // "Render" and "render " differ from a served action only in case or a trailing blank, so
    // names have to match exactly.
    for (const std::string action :
         {"video", "cameras", "event", "capture", "export", "share", "Render", "render "}) {
        EXPECT_EQ(error_of(call(action)),
                  "This feature is not available in the Windows preview yet. Original photos are "
                  "preserved locally.")
            << action;
    }
    // The fake would have recorded its arguments, so the missing record proves that no process
    // ran.
    EXPECT_FALSE(std::filesystem::exists(argv_record()));
}

TEST_F(HelperTest, AnUnknownResourceFolderIsTheAnswer) {
    fake_node(R"(printf '{}')");
    std::promise<Result<Tree>> answered;
    auto answer = answered.get_future();
    // The resource folder is handed over as a result that may be an error. That error becomes the
    // answer unchanged, before any program starts.
    runtime->spawn(deliver(booth::helper(*runtime, fail("no resources here"),
                                         booth::HelperCall{"render", work(), "{}"}),
                           &answered));
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(error_of(answer.get()), "no resources here");
    EXPECT_FALSE(std::filesystem::exists(argv_record()));
}

// What an ended helper leaves running is killed, so it cannot hold the answer back.
TEST_F(HelperTest, AnEndedHelpersLeftoversAreKilled) {
    const auto child_pid = folder / "child.pid";
    // The background sleep inherits standard output and keeps it open for 120 seconds. A reader
    // that waited for the end of the stream would miss the ten-second bound below.
    fake_node("sleep 120 & echo $! > '" + child_pid.string() + "'; printf '{\"made\":1}'");
    const auto started = std::chrono::steady_clock::now();
    const Result<Tree> answer = call("render");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, Tree::parse(R"({"made":1})"));
    const int pid = std::stoi(testing_support::read_file(child_pid));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Signal 0 only asks whether the process exists. A killed process that nobody has reaped still
    // exists, so state Z, which follows the name's closing bracket in the stat file, also ends the
    // wait.
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline &&
           testing_support::read_file("/proc/" + std::to_string(pid) + "/stat").find(") Z ") ==
               std::string::npos)
        std::this_thread::sleep_for(10ms);
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
}

// A helper that hangs, with a child of its own that holds the output open: both are killed once
// the limit passes, and what was read is answered as a helper without JSON.
TEST_F(HelperTest, AHelperPastItsTimeLimitIsKilledWithItsProcessGroup) {
    const auto child_pid = folder / "child.pid";
    // The lone "{" is the beginning of a value that never ends, so the output read up to the limit
    // is not JSON.
    fake_node("printf 'partial' >&2; sleep 120 & echo $! > '" + child_pid.string() +
              "'; printf '{'; sleep 120");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(call("render", 500ms)), kNoJson);
    // Both sleeps last 120 seconds, so an answer within 20 means that neither was waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // Error text that arrived before the kill is still written to the file.
    EXPECT_EQ(testing_support::read_file(work() / "windows-component-error.txt"), "partial");
    const int pid = std::stoi(testing_support::read_file(child_pid));
    // The killed child is gone (or a zombie of an init that has not reaped it yet).
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        const std::string state =
            testing_support::read_file("/proc/" + std::to_string(pid) + "/stat");
        if (state.find(") Z ") != std::string::npos)
            break;
        std::this_thread::sleep_for(10ms);
    }
    // The loop also ends when time runs out, so this is the check that the child really died.
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
}

}  // namespace
