/*
 * Runs state::atomic_write against real temporary folders and, for failures a real disk rarely
 * gives on demand, through a FileSystemDouble passed as an extra first argument. The checks
 * combine the returned Status and its text, the bytes at the target and the names left in the
 * folder. That listing is what exposes a forgotten temporary file, because the content goes to a
 * sibling file first and is then renamed over the target.
 */
#include "state/atomic_write.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "support/file_system_double.hpp"
#include "support/temp_folder.hpp"

namespace {

using testing_support::FileCall;
using testing_support::FileSystemDouble;
using testing_support::read_file;
using testing_support::TempFolder;

namespace fs = std::filesystem;

// The unnamed stream is destroyed at the end of the statement, so the content is flushed and
// closed before the caller goes on. An existing file is truncated; the parent folder has to exist
// already.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Gives bare names in a set, because directory_iterator promises no order. It does not descend, so
// a subfolder counts as one name.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

TEST(AtomicWrite, CreatesMissingFoldersAndTheFile) {
    TempFolder temp;
    const fs::path target = temp.path() / "a" / "b" / "state.json";
    ASSERT_TRUE(state::atomic_write(target, std::string_view("{}\n")).ok());
    EXPECT_EQ(read_file(target), "{}\n");
    EXPECT_EQ(names_in(target.parent_path()), std::set<std::string>{"state.json"});
}

TEST(AtomicWrite, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
    TempFolder temp;
    const fs::path target = temp.path() / "state.json";
    write_file(target, std::string(1000, 'x'));
    // The zero byte and 0xFF show that content is handled as raw bytes. Going from 1000 bytes to 5
    // would also reveal an old tail left behind.
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w', 0, 0xFF};
    ASSERT_TRUE(state::atomic_write(target, bytes).ok());
    // The length is spelled out because construction from a plain literal would stop at the zero
    // byte and give only "new".
    EXPECT_EQ(read_file(target), std::string("new\0\xFF", 5));
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"state.json"});
}

TEST(AtomicWrite, NewFileFollowsTheUmask) {
    TempFolder temp;
    const fs::path target = temp.path() / "state.json";
    // The umask belongs to the whole process, so it is put back straight after the call, before an
    // ASSERT can leave the test.
    const mode_t previous = ::umask(027);
    const Status written = state::atomic_write(target, std::string_view("{}"));
    ::umask(previous);
    ASSERT_TRUE(written.ok());
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // 0666 without the bits of 027 is 0640. A temporary file created with 0600 and renamed into
    // place unchanged would fail here. The 07777 mask drops the file type bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicWrite, PathWithoutParentFolderIsRefused) {
    // The parent path of "" and of "state.json" is empty, but that of "/" is "/" itself, so
    // testing for an empty parent does not cover all three.
    for (const char* path : {"", "/", "state.json"}) {
        const Status written = state::atomic_write(path, std::string_view("{}"));
        ASSERT_FALSE(written.ok()) << path;
        EXPECT_EQ(written.error(), "Settings path has no parent folder.");
    }
}

TEST(AtomicWrite, FolderThatIsAFileCannotBeCreated) {
    TempFolder temp;
    write_file(temp.path() / "blocker", "keep");
    // In the first path the direct parent is a regular file; in the second the file sits one level
    // higher, above a folder that would have to be created. Both end in ENOTDIR, which is 20 on
    // Linux.
    for (const fs::path& target : {temp.path() / "blocker" / "state.json",
                                   temp.path() / "blocker" / "data" / "state.json"}) {
        const Status written = state::atomic_write(target, std::string_view("{}"));
        ASSERT_FALSE(written.ok()) << target;
        EXPECT_EQ(written.error(), "Could not create app storage: Not a directory (os error 20)");
    }
    EXPECT_EQ(read_file(temp.path() / "blocker"), "keep");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"blocker"});
}

TEST(AtomicWrite, TargetThatIsAFolderStaysAsItWas) {
    TempFolder temp;
    const fs::path target = temp.path() / "state.json";
    fs::create_directory(target);
    // With a file inside, the later listing shows that the folder was neither emptied nor swapped
    // for a new one.
    write_file(target / "inside", "kept");
    const Status written = state::atomic_write(target, std::string_view("{}"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Could not save app data: Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(names_in(target), std::set<std::string>{"inside"});
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"state.json"});
}

// Root writes anywhere, so the write runs in a child process that gives up root first.
std::string write_as_unprivileged_user(const fs::path& target) {
    // After fork the child has its own memory, so its result can reach the parent only as text
    // through this pipe: it writes to channel[1], the parent reads from channel[0].
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    // The child leaves through _exit on its own paths, so it neither returns into the test runner
    // nor flushes output buffers copied from the parent.
    if (child == 0) {
        ::close(channel[0]);
        // The group has to change first: once the user is no longer root, setgid would be refused.
        // A run that is not root skips both calls.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const Status written = state::atomic_write(target, std::string_view("new"));
        const std::string text = written.ok() ? "ok" : written.error();
        const bool sent =
            ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[256];
    // read returns 0 only when no write end is open any more. The parent therefore closes its own
    // copy before this loop, which would otherwise never finish.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit status 2 means root could not be given up and 3 that the text was not sent whole; a
    // child ended by a signal lands here too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return text;
}

TEST(AtomicWrite, FolderWithoutWritePermissionStaysAsItWas) {
    TempFolder temp;
    const fs::path folder = temp.path() / "data";
    fs::create_directory(folder);
    const fs::path target = folder / "state.json";
    write_file(target, "old");
    // Execute permission for others lets the child pass through the outer folder. The inner one
    // can be read and entered but not written to, even by its owner, so no new file can be created
    // in it.
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const std::string text = write_as_unprivileged_user(target);
    // Comes before the checks and gives the owner write permission again, without which an
    // ordinary user could not delete the files inside.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(text, "Could not save app data: Permission denied (os error 13)");
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(folder), std::set<std::string>{"state.json"});
}

TEST(AtomicWrite, FailureAtAnyStepKeepsTheTargetAndRemovesTheTemporaryFile) {
    using enum FileCall;
    // The chosen call fails with the chosen error, a write after half its bytes, as a full disk or
    // a failing device would.
    // clang-format off
    const struct {
        FileCall step;
        platform::ErrorNumber error;
        const char* text;
    } cases[] = {
        {CreateNew, EACCES, "Could not save app data: Permission denied (os error 13)"},
        {WriteAll, ENOSPC, "Could not save app data: No space left on device (os error 28)"},
        {Flush, EIO, "Could not save app data: Input/output error (os error 5)"},
        {Close, EIO, "Could not save app data: Input/output error (os error 5)"},
        {Replace, EXDEV, "Could not save app data: Invalid cross-device link (os error 18)"},
    };
    // clang-format on
    const std::regex temporary_name(R"(\.write-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\.tmp)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempFolder temp;
        const fs::path target = temp.path() / "state.json";
        write_file(target, "old");
        FileSystemDouble files({.call = c.step, .error = c.error, .half_written = true});
        // 64 KiB, so the failing write leaves 32 KiB in the temporary file that has to be removed.
        const std::vector<std::uint8_t> bytes(64 * 1024, 'n');

        const Status written = state::atomic_write(files, target, bytes);

        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), c.text);
        EXPECT_EQ(read_file(target), "old");
        EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"state.json"});
        // The double also knows the path when CreateNew itself fails. It must lie in the target's
        // own folder, since a rename cannot cross file systems.
        const fs::path created = files.last_path(FileCall::CreateNew);
        EXPECT_EQ(created.parent_path(), temp.path());
        EXPECT_TRUE(std::regex_match(created.filename().string(), temporary_name)) << created;
    }
}

// After the rename every reader sees the new content: a failing folder flush must not make the
// caller believe, and undo, a save that took place.
TEST(AtomicWrite, FailedFolderFlushAfterTheRenameIsASuccess) {
    TempFolder temp;
    const fs::path target = temp.path() / "state.json";
    write_file(target, "old");
    FileSystemDouble files({.call = FileCall::FlushFolder, .error = EIO});
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};

    const Status written = state::atomic_write(files, target, bytes);

    EXPECT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"state.json"});
}

TEST(AtomicWrite, ConcurrentWritersLeaveOneWholeContent) {
    TempFolder temp;
    const fs::path target = temp.path() / "state.json";
    constexpr int writers = 6;
    std::vector<std::thread> threads;
    // One slot per thread, so the increments need no lock.
    std::vector<int> failures(writers, 0);
    for (int w = 0; w < writers; ++w) {
        // w is captured by value because the loop changes it while threads run. The rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, w] {
            const std::string content(256 * 1024, static_cast<char>('a' + w));
            for (int round = 0; round < 10; ++round) {
                if (!state::atomic_write(target, content).ok())
                    ++failures[w];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(writers, 0));
    const std::string content = read_file(target);
    ASSERT_EQ(content.size(), 256u * 1024);
    // Each writer fills its content with one letter, 'a' to 'f'. If pieces of two writers were
    // mixed, some byte would differ from the first one.
    EXPECT_EQ(content, std::string(content.size(), content.front()));
    EXPECT_EQ(names_in(temp.path()), std::set<std::string>{"state.json"});
}

}  // namespace
