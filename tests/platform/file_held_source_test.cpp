/*
 * Opens files as held sources and checks who can share them and who is kept out. Several sources
 * may hold one file together, while a writer is noticed in two ways: by its lock on the file, or,
 * on the user's own file, by merely having it open for writing. A refused open gives the system's
 * error text with its number.
 */
#include "platform/file_held_source.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/flock_holder.hpp"
#include "support/other_user.hpp"
#include "support/temp_folder.hpp"

namespace platform {
namespace {

TEST(HeldSource, SharesTheFileWithReadersButNotWithALockingWriter) {
    testing_support::TempFolder folder;
    testing_support::write_file(folder / "art.pdf", "%PDF-1.7\n");
    auto first = HeldSource::open(folder / "art.pdf");
    auto second = HeldSource::open(folder / "art.pdf");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    // The text written above is nine bytes long, line end included.
    EXPECT_EQ(first->size().value(), 9u);

    const int writer = ::open((folder / "art.pdf").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Opening for writing succeeded; it is the exclusive lock that fails. LOCK_NB makes it fail at
    // once instead of waiting for the sources to go.
    EXPECT_NE(::flock(writer, LOCK_EX | LOCK_NB), 0);  // held against the writer
    ::close(writer);
}

TEST(HeldSource, IsNotHeldWhileTheFileIsOpenForWritingWithoutALock) {
    testing_support::TempFolder folder;
    testing_support::write_file(folder / "art.pdf", "%PDF-1.7\n");
    const int writer = ::open((folder / "art.pdf").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // This writer takes no lock, so a check by lock alone would miss it.
    const auto refused = HeldSource::open(folder / "art.pdf");
    ::close(writer);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Resource temporarily unavailable (os error 11)");
    // The lease is released at once: the writer may come back while the source is held.
    auto held = HeldSource::open(folder / "art.pdf");
    ASSERT_TRUE(held) << held.error();
    // With O_NONBLOCK an open that meets a lease fails at once; without it the test would hang
    // until the lease is given up or broken.
    const int again = ::open((folder / "art.pdf").c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    EXPECT_GE(again, 0);
    ::close(again);
}

// Without a lease on another user's file only a writer that locks it shows; one that merely has it
// open for writing cannot be told from a finished file.
TEST(HeldSource, OnAnotherUsersFileOnlyALockingWriterShows) {
    const std::optional<uid_t> other = testing_support::throwaway_user();
    ASSERT_TRUE(other) << "running a writer under another user needs root";
    // Root may take a lease on any user's file, so this capability has to go before the file is
    // opened.
    ASSERT_EQ(testing_support::drop_lease_capability(), "");
    testing_support::TempFolder folder;
    // The other user must be able to create the file in this folder.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    {
        testing_support::OtherUserWriter writer(*other, folder.path(), "art.pdf", true,
                                                {"%PDF-1.7\n", "%%EOF\n"});
        EXPECT_TRUE(HeldSource::open(folder / "art.pdf"));
        ASSERT_TRUE(writer.release());
        ASSERT_TRUE(writer.wait_closed());
    }
    // The first writer has closed the file by now, so the refusal below comes from this lock
    // alone.
    const testing_support::FlockHolder locking(folder / "art.pdf");
    ASSERT_TRUE(locking.held());
    const auto refused = HeldSource::open(folder / "art.pdf");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Resource temporarily unavailable (os error 11)");
}

TEST(HeldSource, GivesTheSystemTextWhenTheFileCannotBeOpened) {
    testing_support::TempFolder folder;
    const auto missing = HeldSource::open(folder / "missing.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace platform
