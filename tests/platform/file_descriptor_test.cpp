// Reading an open descriptor up to a limit: what was read, whether more was there, and why it
// stopped.
#include "platform/file_descriptor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "support/temp_folder.hpp"

namespace {

// The pattern repeats every 251 bytes, a prime, so it never lines up with blocks sized by a power
// of two: byte 4096 holds 80, not 0. A block lost, doubled or swapped therefore shows in the
// comparison.
std::string numbered_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// Owns both ends; a test closes the write end by moving it away or resetting it, which is what
// lets a reader reach the end of the data.
struct Pipe {
    platform::UniqueFd read_end;
    platform::UniqueFd write_end;
};

Pipe make_pipe() {
    int ends[2] = {-1, -1};
    // A failure comes back as two default ends, so callers check read_end.ok() before they use the
    // pipe.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    return {platform::UniqueFd(ends[0]), platform::UniqueFd(ends[1])};
}

// Writes `bytes` in pieces with a pause between them, so that the reader sees short reads, then
// closes the write end.
std::thread feed_in_pieces(platform::UniqueFd write_end, std::string bytes, std::size_t piece) {
    // The write end lives in the thread's lambda and is closed when the thread is done with it.
    // The caller must join the thread.
    return std::thread([write_end = std::move(write_end), bytes = std::move(bytes), piece] {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t size = std::min(piece, bytes.size() - at);
            // The pipe blocks, so a short count here is a real failure; the assertion then leaves
            // the lambda, and the write end still closes.
            ASSERT_EQ(::write(write_end.get(), bytes.data() + at, size),
                      static_cast<ssize_t>(size));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

// Sizes 100 and 101 at limit 100 keep the same 100 bytes and differ only in past_limit, so the
// reader must look for one byte beyond the limit. The same holds at limit 0: an empty file is not
// past it, ten bytes are. With the largest size_t as limit, a plain limit + 1 would wrap to 0.
TEST(ReadUpTo, RegularFilesAgainstTheLimit) {
    const struct {
        const char* name;
        std::size_t size;
        std::size_t limit;
        std::size_t kept;
        bool past_limit;
    } cases[] = {
        {"empty", 0, 100, 0, false},
        {"empty, limit 0", 0, 0, 0, false},
        {"shorter", 99, 100, 99, false},
        {"equal", 100, 100, 100, false},
        {"one longer", 101, 100, 100, true},
        {"longer", 5000, 100, 100, true},
        {"some, limit 0", 10, 0, 0, true},
        {"several blocks, equal", 200000, 200000, 200000, false},
        {"several blocks, longer", 200000, 150000, 150000, true},
        {"no limit", 200000, std::numeric_limits<std::size_t>::max(), 200000, false},
    };
    testing_support::TempFolder temp;
    for (const auto& c : cases) {
        const std::string content = numbered_bytes(c.size);
        testing_support::write_file(temp / "file", content);
        const platform::UniqueFd file(::open((temp / "file").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(file.ok()) << c.name;
        const platform::BytesRead read = platform::read_up_to(file, c.limit);
        EXPECT_EQ(read.error_number, 0) << c.name;
        EXPECT_EQ(read.bytes, content.substr(0, c.kept)) << c.name;
        EXPECT_EQ(read.past_limit, c.past_limit) << c.name;
    }
}

TEST(ReadUpTo, StartsAtTheDescriptorsPosition) {
    testing_support::TempFolder temp;
    testing_support::write_file(temp / "file", "headerbody");
    const platform::UniqueFd file(::open((temp / "file").c_str(), O_RDONLY | O_CLOEXEC));
    // Six bytes skip "header"; the four that remain equal the limit, so past_limit must stay
    // false.
    ASSERT_EQ(::lseek(file.get(), 6, SEEK_SET), 6);
    const platform::BytesRead read = platform::read_up_to(file, 4);
    EXPECT_EQ(read.bytes, "body");
    EXPECT_FALSE(read.past_limit);
}

// A short read is not the end of the data: 3000 bytes in pieces of 500 arrive through six writes
// and must come back as one run, cut only by the limit.
TEST(ReadUpTo, JoinsAPipeFedInSmallPieces) {
    const struct {
        const char* name;
        std::size_t size;
        std::size_t limit;
        std::size_t kept;
        bool past_limit;
        std::size_t piece;
    } cases[] = {
        {"shorter", 3000, 4000, 3000, false, 500},
        {"equal", 3000, 3000, 3000, false, 500},
        {"longer", 3000, 1000, 1000, true, 500},
        // More than the first block, so the buffer grows while the pieces come in.
        {"grows", 200000, 300000, 200000, false, 25000},
    };
    for (const auto& c : cases) {
        Pipe pipe = make_pipe();
        ASSERT_TRUE(pipe.read_end.ok()) << c.name;
        const std::string content = numbered_bytes(c.size);
        // The write end is moved, not kept here as well: while any copy stays open, the read never
        // sees the end. The feeder needs its own thread because 200000 bytes exceed a pipe's usual
        // capacity, and its writes wait until the reader drains them.
        std::thread feeder = feed_in_pieces(std::move(pipe.write_end), content, c.piece);
        const platform::BytesRead read = platform::read_up_to(pipe.read_end, c.limit);
        // The read end stays open until everything is written: a write into a closed pipe would
        // end the test with SIGPIPE. What is fed past the limit fits in the pipe.
        feeder.join();
        EXPECT_EQ(read.error_number, 0) << c.name;
        EXPECT_EQ(read.bytes, content.substr(0, c.kept)) << c.name;
        EXPECT_EQ(read.past_limit, c.past_limit) << c.name;
    }
}

// Both descriptors open without trouble, so the error arises in the read itself: a folder gives
// EISDIR, a descriptor open only for writing EBADF. No bytes and no past_limit come with it.
TEST(ReadUpTo, AnswersTheErrnoOfAFailedRead) {
    testing_support::TempFolder temp;
    testing_support::write_file(temp / "file", "content");
    const struct {
        const char* name;
        std::filesystem::path path;
        int flags;
        int error;
    } cases[] = {
        {"folder", temp.path(), O_RDONLY | O_DIRECTORY, EISDIR},
        {"write-only file", temp / "file", O_WRONLY, EBADF},
    };
    for (const auto& c : cases) {
        const platform::UniqueFd fd(::open(c.path.c_str(), c.flags | O_CLOEXEC));
        ASSERT_TRUE(fd.ok()) << c.name;
        const platform::BytesRead read = platform::read_up_to(fd, 100);
        EXPECT_EQ(read.error_number, c.error) << c.name;
        EXPECT_TRUE(read.bytes.empty()) << c.name;
        EXPECT_FALSE(read.past_limit) << c.name;
    }
}

TEST(ReadUpTo, AnEmptyNonBlockingPipeAnswersEagain) {
    Pipe pipe = make_pipe();
    ASSERT_TRUE(pipe.read_end.ok());
    // The write end stays open in pipe, so the empty pipe is not at its end: the read has nothing
    // yet and gives EAGAIN instead of an empty success.
    ASSERT_EQ(::fcntl(pipe.read_end.get(), F_SETFL, O_NONBLOCK), 0);
    const platform::BytesRead read = platform::read_up_to(pipe.read_end, 100);
    EXPECT_EQ(read.error_number, EAGAIN);
    EXPECT_TRUE(read.bytes.empty());
}

// A handler that does nothing is still needed: the default action of SIGUSR1 ends the process, and
// an ignored signal would not interrupt the read.
void ignore_signal(int) {}

// A signal that lands while the read waits ends that read with EINTR; the reader reads on.
TEST(ReadUpTo, RetriesAReadASignalInterrupted) {
    struct sigaction interrupting {};
    interrupting.sa_handler = ignore_signal;
    sigemptyset(&interrupting.sa_mask);
    interrupting.sa_flags = 0;  // no SA_RESTART: the blocked read returns EINTR
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);

    Pipe pipe = make_pipe();
    ASSERT_TRUE(pipe.read_end.ok());
    platform::BytesRead read;
    std::thread reader([&] { read = platform::read_up_to(pipe.read_end, 100); });
    // The first signals may land before the thread has reached its read, so twenty are sent, a
    // millisecond apart. The thread cannot finish meanwhile, as the write end is open and nothing
    // is written, so its handle stays valid.
    for (int i = 0; i < 20; ++i) {
        ::pthread_kill(reader.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(::write(pipe.write_end.get(), "after", 5), 5);
    // Five bytes do not reach the limit of 100, so the reader waits on until this close gives it
    // the end of the data.
    pipe.write_end.reset();
    // The thread writes to read without a lock; the result may be looked at only after the join.
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(read.error_number, 0);
    EXPECT_EQ(read.bytes, "after");
}

TEST(ReadBlocks, HandsOverEveryBlockInOrderFromThePosition) {
    testing_support::TempFolder temp;
    const std::string content = numbered_bytes(200000);
    testing_support::write_file(temp / "file", content);
    const platform::UniqueFd file(::open((temp / "file").c_str(), O_RDONLY | O_CLOEXEC));
    // Starting at byte 10, the blocks must join to the remaining 199990 bytes.
    ASSERT_EQ(::lseek(file.get(), 10, SEEK_SET), 10);
    std::string joined;
    int blocks = 0;
    const int error = platform::read_blocks(file, [&](std::span<const std::uint8_t> block) {
        joined.append(reinterpret_cast<const char*>(block.data()), block.size());
        ++blocks;
        return 0;
    });
    EXPECT_EQ(error, 0);
    EXPECT_EQ(joined, content.substr(10));
    // More than one block shows that the content is handed over in parts, which gives the test of
    // the failing consumer its meaning.
    EXPECT_GT(blocks, 1);
}

// A nonzero answer from the consumer stops the reading and becomes the result: ENOSPC on the first
// block means one call, though the file holds several blocks. When the read itself fails, the
// consumer is not called.
TEST(ReadBlocks, StopsAtTheFirstErrorOfTheReadOrTheConsumer) {
    testing_support::TempFolder temp;
    testing_support::write_file(temp / "file", numbered_bytes(200000));
    const struct {
        const char* name;
        std::filesystem::path path;
        int flags;
        int consumer_error;
        int error;
        int blocks;
    } cases[] = {
        {"consumer fails", temp / "file", O_RDONLY, ENOSPC, ENOSPC, 1},
        {"folder", temp.path(), O_RDONLY | O_DIRECTORY, 0, EISDIR, 0},
        {"write-only file", temp / "file", O_WRONLY, 0, EBADF, 0},
    };
    for (const auto& c : cases) {
        const platform::UniqueFd fd(::open(c.path.c_str(), c.flags | O_CLOEXEC));
        ASSERT_TRUE(fd.ok()) << c.name;
        int blocks = 0;
        const int error = platform::read_blocks(fd, [&](std::span<const std::uint8_t>) {
            ++blocks;
            return c.consumer_error;
        });
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(blocks, c.blocks) << c.name;
    }
}

}  // namespace
