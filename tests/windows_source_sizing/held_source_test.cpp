/*
 * Tests how a source file is opened and held against writers while it is sized, and how its
 * content is hashed through the held descriptor. Opening combines a shared lock, which stays for
 * as long as the source is held, with a brief lease that shows whether someone already has the
 * file open for writing. Hashing works on the same descriptor and moves its position. Failures
 * come back as the system's error text.
 */
#include "windows_source_sizing/held_source.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/crypto_sha256.hpp"
#include "support/temp_folder.hpp"
#include "windows_source_sizing/content_digest.hpp"

namespace windows_print::source_sizing {
namespace {

TEST(HeldSource, SharesTheFileWithReadersButNotWithALockingWriter) {
    testing_support::TempFolder folder;
    testing_support::write_file(folder / "art.pdf", "%PDF-1.7\n");
    auto first = HeldSource::open(folder / "art.pdf");
    auto second = HeldSource::open(folder / "art.pdf");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    // Eight characters and the newline.
    EXPECT_EQ(first->size().value(), 9u);

    // Opening for writing works, because flock is advisory. A writer is kept out only if it asks
    // for the lock too; LOCK_NB makes it fail at once instead of waiting for the two holders.
    const int writer = ::open((folder / "art.pdf").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_NE(::flock(writer, LOCK_EX | LOCK_NB), 0);  // held against the writer
    ::close(writer);
}

TEST(HeldSource, IsNotHeldWhileTheFileIsOpenForWritingWithoutALock) {
    testing_support::TempFolder folder;
    testing_support::write_file(folder / "art.pdf", "%PDF-1.7\n");
    // This writer takes no lock, so the shared lock alone would not notice it. Linux refuses a
    // read lease while a file is open for writing, which gives error 11.
    const int writer = ::open((folder / "art.pdf").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const auto refused = HeldSource::open(folder / "art.pdf");
    ::close(writer);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Resource temporarily unavailable (os error 11)");
    // The lease is released at once: the writer may come back while the source is held.
    auto held = HeldSource::open(folder / "art.pdf");
    ASSERT_TRUE(held) << held.error();
    // With O_NONBLOCK, a lease still in place would make this open fail at once instead of
    // stalling the test.
    const int again = ::open((folder / "art.pdf").c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    EXPECT_GE(again, 0);
    ::close(again);
}

TEST(HeldSource, GivesTheSystemTextWhenTheFileCannotBeOpened) {
    testing_support::TempFolder folder;
    const auto missing = HeldSource::open(folder / "missing.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Digest, HashesTheWholeFileFromItsStartAndEndsAtItsEnd) {
    testing_support::TempFolder folder;
    // More than one read chunk, so the pieces are joined in order.
    std::string content(200000, 'x');
    // The pattern repeats after 7 * 251 = 1757 bytes, an odd number, so chunks of a power of two
    // differ and swapping them would change the digest.
    for (std::size_t i = 0; i < content.size(); i += 7)
        content[i] = static_cast<char>(i % 251);
    testing_support::write_file(folder / "art.png", content);
    auto held = HeldSource::open(folder / "art.png");
    ASSERT_TRUE(held) << held.error();
    // Moves the position away from the start, so the digest is right only if it goes back to 0
    // first.
    ASSERT_EQ(::lseek(held->descriptor(), 1000, SEEK_SET), 1000);
    const auto first = digest(held->descriptor());
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(platform::to_hex(*first), platform::sha256_hex(content));
    // The position is left at the end of the file. The second digest starts from there and must
    // still be the same.
    EXPECT_EQ(::lseek(held->descriptor(), 0, SEEK_CUR), static_cast<off_t>(content.size()));
    EXPECT_EQ(digest(held->descriptor()).value(), *first);
}

TEST(Digest, GivesTheSystemTextWhenTheFileCannotBeRead) {
    testing_support::TempFolder folder;
    // Opening a directory for reading works; the failure comes from the read inside digest.
    const int directory = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const auto read = digest(directory);
    ::close(directory);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace windows_print::source_sizing
