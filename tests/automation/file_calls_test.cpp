// The test host's counted file calls: its options, the log of every call, and the SIGKILL just
// before or just after the chosen call.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/test_host_file_calls.hpp"
#include "main/test_host_options.hpp"
#include "scratch.hpp"

namespace {

namespace fs = std::filesystem;
using automation_test::read_file;
using automation_test::Scratch;

// Checks run from the command line down to the process. First the options are parsed from rows of
// arguments, then a CountingFileSystem wraps the real file calls and its log is compared with the
// calls made, and last a forked child is killed at a chosen call number. Numbers start at 1 and
// count calls of all kinds together, so a create and the close after it take two. What the killed
// child left in its folder tells whether the chosen call took place.
struct OptionRow {
    std::vector<std::string_view> arguments;
    std::optional<std::uint64_t> before;
    std::optional<std::uint64_t> after;
    std::optional<fs::path> log;
    std::string error;
};

TEST(TestHostFileCalls, OptionsNameACallFromOneOrALog) {
    // The largest accepted number is 18446744073709551615, the top of an unsigned 64-bit integer;
    // one more must be refused and not wrap to 0. Zero is refused because counting starts at 1,
    // and "3x" because the whole text has to be a number.
    const std::vector<OptionRow> rows{
        {{"--kill-before-file-call", "7"}, 7, std::nullopt, std::nullopt, ""},
        {{"--kill-after-file-call", "18446744073709551615"},
         std::nullopt,
         18446744073709551615u,
         std::nullopt,
         ""},
        {{"--file-call-log", "/nonexistent-root/calls.log"},
         std::nullopt,
         std::nullopt,
         "/nonexistent-root/calls.log",
         ""},
        {{"--kill-before-file-call", "0"},
         {},
         {},
         {},
         R"(--kill-before-file-call needs a call number from 1, not "0")"},
        {{"--kill-after-file-call", "3x"},
         {},
         {},
         {},
         R"(--kill-after-file-call needs a call number from 1, not "3x")"},
        {{"--kill-after-file-call", "18446744073709551616"},
         {},
         {},
         {},
         R"(--kill-after-file-call needs a call number from 1, not "18446744073709551616")"},
        {{"--kill-before-file-call"}, {}, {}, {}, "--kill-before-file-call needs a value"},
    };
    for (const OptionRow& row : rows) {
        SCOPED_TRACE(std::string(row.arguments.front()));
        const auto options = app::parse_test_host_options(row.arguments);
        if (!row.error.empty()) {
            ASSERT_FALSE(options);
            EXPECT_EQ(options.error(), row.error);
            // A refused row has no options to look at, so the checks below are for accepted rows
            // only.
            continue;
        }
        ASSERT_TRUE(options) << options.error();
        EXPECT_EQ(options->kill_before_file_call, row.before);
        EXPECT_EQ(options->kill_after_file_call, row.after);
        EXPECT_EQ(options->file_call_log, row.log);
    }
}

// Cuts the log into lines and drops the second word of each, since the time differs from run to
// run. Every line, the last one too, must end in a newline, because the next start is taken from
// its position.
std::vector<std::string> words_after_time(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        // "N time operation subject": the time is left out, the rest compared whole.
        const std::size_t number_end = line.find(' ');
        const std::size_t time_end = line.find(' ', number_end + 1);
        // The second part begins at the space before the operation, so the pieces join without
        // adding one: "3 120 flush fd 5" becomes "3 flush fd 5".
        lines.push_back(line.substr(0, number_end) + line.substr(time_end));
        start = end + 1;
    }
    return lines;
}

TEST(TestHostFileCalls, EveryCallIsDoneAndLoggedInOrder) {
    Scratch scratch;
    const fs::path log = scratch / "calls.log";
    // The empty braces ask for no kill, so all calls go through and are only counted and logged.
    auto files = app::CountingFileSystem::make(platform::system_file_system(), {}, log);
    ASSERT_TRUE(files) << files.error();
    const fs::path first = scratch / "first";
    const fs::path second = scratch / "second";
    const platform::NewFile made = (*files)->create_new(first);
    ASSERT_EQ(made.error, 0);
    const std::string bytes = "counted";
    // The interface takes raw bytes, hence the cast; the string outlives the call, so the span
    // stays valid.
    EXPECT_EQ((*files)->write_all(
                  made.fd, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}),
              0);
    EXPECT_EQ((*files)->flush(made.fd), 0);
    EXPECT_EQ((*files)->close(made.fd), 0);
    EXPECT_EQ((*files)->rename_new(first, second), 0);
    EXPECT_EQ((*files)->flush_folder(scratch.path()), 0);
    EXPECT_EQ(read_file(second), bytes);
    EXPECT_EQ((*files)->remove(second), 0);
    EXPECT_FALSE(fs::exists(second));

    // The descriptor is closed by now. Its number is used only as text, to match what the log
    // recorded while it was open.
    const std::string fd = std::to_string(made.fd);
    EXPECT_EQ(words_after_time(read_file(log)),
              (std::vector<std::string>{
                  "1 create_new " + first.string(), "2 write_all fd " + fd, "3 flush fd " + fd,
                  "4 close fd " + fd, "5 rename_new " + first.string() + " -> " + second.string(),
                  "6 flush_folder " + scratch.path().string(), "7 remove " + second.string()}));
    // A log that exists already is someone else's file.
    EXPECT_FALSE(app::CountingFileSystem::make(platform::system_file_system(), {}, log));
}

// In a child process: creates "1", "2" and "3" in turn under `kill`; how the child ended.
int status_of_child(const fs::path& folder, app::FileCallKill kill) {
    // The kill ends a whole process, so it has to happen in a child; the test runner must survive
    // to look at the result.
    const pid_t child = ::fork();
    if (child == 0) {
        auto files = app::CountingFileSystem::make(platform::system_file_system(), kill, {});
        // Creates get the odd call numbers 1, 3 and 5, closes the even ones 2, 4 and 6.
        for (const char* name : {"1", "2", "3"})
            (*files)->close((*files)->create_new(folder / name).fd);
        ::_exit(0);
    }
    // Waiting collects the child and also guarantees that its file calls are over before the
    // caller lists the folder.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(TestHostFileCalls, SigkillEndsTheProcessJustBeforeOrJustAfterTheChosenCall) {
    Scratch before;
    // Calls: 1 create "1", 2 close, 3 create "2", 4 close, …
    const int cut_before = status_of_child(before.path(), {.before = 3, .after = std::nullopt});
    // WTERMSIG has a meaning only when a signal ended the child, so WIFSIGNALED is tested first. A
    // child that got through all its calls would fail this line.
    EXPECT_TRUE(WIFSIGNALED(cut_before) && WTERMSIG(cut_before) == SIGKILL);
    EXPECT_EQ(automation_test::names_in(before.path()), std::vector<std::string>{"1"});

    Scratch after;
    // Call 3 is again the create of "2", but this time it is carried out, so the file exists
    // although its close never ran.
    const int cut_after = status_of_child(after.path(), {.before = std::nullopt, .after = 3});
    EXPECT_TRUE(WIFSIGNALED(cut_after) && WTERMSIG(cut_after) == SIGKILL);
    EXPECT_EQ(automation_test::names_in(after.path()), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
